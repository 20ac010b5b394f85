// Archives written in memory for crafted packages: a Debian package's ar
// container, and tar members plain, gzip- or xz-compressed.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <string>

namespace zuvo::test {

class ArchiveWriter {
public:
    enum Kind { kAr, kTarGzip, kTarXz, kTar };

    // The historic form: an ar archive, or a gzip-compressed tar.
    explicit ArchiveWriter(bool ar) : ArchiveWriter(ar ? kAr : kTarGzip) {}
    explicit ArchiveWriter(Kind kind) : m_a(archive_write_new()) {
        if (kind == kAr) {
            archive_write_set_format_ar_svr4(m_a);
        } else {
            archive_write_set_format_ustar(m_a);
            if (kind == kTarGzip) archive_write_add_filter_gzip(m_a);
            if (kind == kTarXz) archive_write_add_filter_xz(m_a);
        }
        // No padding after the last member: an ar archive ends where its last member does.
        archive_write_set_bytes_in_last_block(m_a, 1);
        archive_write_open(m_a, this, nullptr, &ArchiveWriter::Write, nullptr);
    }
    ~ArchiveWriter() { archive_write_free(m_a); }
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void Add(const std::string& name, int type, const std::string& content = {}, const std::string& target = {},
             mode_t perm = 0644) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, static_cast<unsigned>(type));
        archive_entry_set_perm(e, type == AE_IFDIR ? 0755 : perm);
        if (type == AE_IFLNK) archive_entry_set_symlink(e, target.c_str());
        if (type == AE_IFCHR) archive_entry_set_rdev(e, makedev(1, 3));
        archive_entry_set_size(e, type == AE_IFREG ? static_cast<la_int64_t>(content.size()) : 0);
        archive_write_header(m_a, e);
        if (type == AE_IFREG && !content.empty()) archive_write_data(m_a, content.data(), content.size());
        archive_entry_free(e);
    }
    std::string Finish() {
        archive_write_close(m_a);
        return m_bytes;
    }

private:
    static la_ssize_t Write(archive*, void* self, const void* buf, size_t n) {
        static_cast<ArchiveWriter*>(self)->m_bytes.append(static_cast<const char*>(buf), n);
        return static_cast<la_ssize_t>(n);
    }
    archive* m_a;
    std::string m_bytes;
};

}  // namespace zuvo::test
