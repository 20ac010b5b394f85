// zuvo-cipher: encrypts a plain file, or decrypts an encrypted one, with one
// of the system's named pass phrases (its built-in value, which the files
// shipped with the system use). Paths are host paths. The output is written
// to a temporary file beside it and renamed into place; a decrypted output
// is readable by its owner only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DCipher.h"
#include "NPassPhrases.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitIo = 3;
constexpr int kExitCipher = 4;

void Usage() {
    std::fprintf(stderr,
                 "usage: zuvo-cipher encrypt|decrypt [--phrase NAME] INPUT OUTPUT\n"
                 "  NAME is one of:");
    for (int p = 0;; ++p) {
        const char* name = NPassPhrases::Name(static_cast<NPassPhrases::EPassPhrase>(p));
        if (!name) break;
        std::fprintf(stderr, " %s", name);
    }
    std::fprintf(stderr, " (default: common)\n");
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            ssize_t n = read(fd, out.data() + got, out.size() - got);
            if (n > 0) got += static_cast<size_t>(n);
            else if (n == 0) out.resize(got);  // the file shrank meanwhile
            else ok = errno == EINTR;
        }
    }
    close(fd);
    return ok;
}

// Writes to a temporary file in the target's folder, flushes it and renames
// it over the target, so that the target is never seen half written.
bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& data, mode_t mode) {
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else ok = n < 0 && errno == EINTR;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string phraseName = "common";
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--phrase" && i + 1 < args.size()) phraseName = args[++i];
        else if (args[i] == "-h" || args[i] == "--help") {
            Usage();
            return 0;
        } else rest.push_back(args[i]);
    }
    if (rest.size() != 3 || (rest[0] != "encrypt" && rest[0] != "decrypt")) {
        Usage();
        return kExitUsage;
    }
    NPassPhrases::EPassPhrase phrase;
    if (!NPassPhrases::FromName(phraseName.c_str(), phrase)) {
        std::fprintf(stderr, "zuvo-cipher: unknown pass phrase name \"%s\"\n", phraseName.c_str());
        Usage();
        return kExitUsage;
    }
    char passPhrase[32];
    NPassPhrases::GetDefault(phrase, passPhrase, sizeof passPhrase);

    const std::string& input = rest[1];
    const std::string& output = rest[2];
    std::vector<uint8_t> in, out;
    if (!ReadAll(input, in)) {
        std::fprintf(stderr, "zuvo-cipher: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
        return kExitIo;
    }
    DCipher cipher;
    int tag[DCipher::TAG_LENGTH];
    int result;
    if (rest[0] == "encrypt") {
        DCipher::NewTag(tag);
        result = cipher.EncryptBuffer(in.data(), in.size(), passPhrase, tag, out);
    } else {
        // The tag is the file's own: a decryption checks it against itself.
        const char* signature = cipher.GetSignature(in.data(), in.size());
        if (!signature || std::strlen(signature) != DCipher::TAG_LENGTH) {
            std::fprintf(stderr, "zuvo-cipher: %s is not an encrypted file\n", input.c_str());
            return kExitCipher;
        }
        for (int i = 0; i < DCipher::TAG_LENGTH; ++i) tag[i] = signature[i] - '0';
        result = cipher.DecryptBuffer(in.data(), in.size(), passPhrase, tag, out);
    }
    std::memset(passPhrase, 0, sizeof passPhrase);
    if (result != DCipher::CIPHER_OK) {
        std::fprintf(stderr, "zuvo-cipher: %s of %s failed (code %d)\n", rest[0].c_str(), input.c_str(), result);
        return kExitCipher;
    }
    mode_t mode = rest[0] == "decrypt" ? 0600 : 0644;
    if (!WriteAtomically(output, out, mode)) {
        std::fprintf(stderr, "zuvo-cipher: cannot write %s: %s\n", output.c_str(), std::strerror(errno));
        return kExitIo;
    }
    return 0;
}
