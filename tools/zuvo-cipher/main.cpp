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
#include "ToolArgs.h"
#include "platform/MachineRoot.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitIo = 3;
constexpr int kExitCipher = 4;
// As the cipher's EncryptFile answers for an encrypted file: encrypting it
// again would bury the content under two layers that nothing undoes in one.
constexpr int kExitAlreadyEncrypted = DCipher::CIPHER_ALREADY_ENCRYPTED;

// The input and its result are both held in memory, so the input is capped
// well below what a machine running the tool can hold twice. The files of
// this format are preference lists of a few kilobytes.
constexpr off_t kMaxInputBytes = off_t{256} << 20;

void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: zuvo-cipher encrypt|decrypt [--phrase NAME] INPUT OUTPUT\n"
                 "Encrypts a plain file into the format of the system's encrypted files, or decrypts one,\n"
                 "with a named pass phrase at its built-in value.\n"
                 "  --phrase NAME  one of:");
    for (int p = 0;; ++p) {
        const char* name = NPassPhrases::Name(static_cast<NPassPhrases::EPassPhrase>(p));
        if (!name) break;
        std::fprintf(to, " %s", name);
    }
    std::fprintf(to,
                 " (default: common)\n"
                 "  -h, --help     this text; -- ends the options\n"
                 "INPUT and OUTPUT are host paths, INPUT at most 256 MiB (it is held in memory). The output\n"
                 "replaces its target atomically; a decrypted output is readable by its owner only.\n"
                 "The format carries no check of the pass phrase: decrypting with a wrong one writes\n"
                 "unreadable bytes and still succeeds.\n"
                 "Exit codes: 0 done, 2 usage, 3 input or output, 4 not encrypted or cipher failure,\n"
                 "5 encrypt: the input is already encrypted (nothing written).\n");
}

int BadUsage(const std::string& why) {
    std::fprintf(stderr, "zuvo-cipher: %s\n", why.c_str());
    Usage(stderr);
    return kExitUsage;
}

// The whole file, which must be a regular file no larger than the cap; on
// failure why says what went wrong.
bool ReadAll(const std::string& path, std::vector<uint8_t>& out, std::string& why) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = false;
    if (fstat(fd, &st) != 0) why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
    else if (st.st_size > kMaxInputBytes) why = "is larger than 256 MiB, the most this tool handles";
    else ok = true;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            ssize_t n = read(fd, out.data() + got, out.size() - got);
            if (n > 0) got += static_cast<size_t>(n);
            else if (n == 0) out.resize(got);  // the file shrank meanwhile
            else if (errno != EINTR) {
                why = std::strerror(errno);
                ok = false;
            }
        }
    }
    close(fd);
    return ok;
}

// Writes to a temporary file in the target's folder, flushes it and renames
// it over the target, so that the target is never seen half written.
bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& data, mode_t mode, std::string& why) {
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    int err = 0;
    if (fchmod(fd, mode) != 0) err = errno;
    size_t done = 0;
    while (!err && done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n == 0) err = EIO;
        else if (errno != EINTR) err = errno;
    }
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        unlink(temp.c_str());
        why = std::strerror(err);
    }
    return !err;
}

}  // namespace

int main(int argc, char** argv) {
    zuvo::machine::SayWhereTheDefaultRootIsMade("zuvo-cipher");
    zuvo::tools::ToolArgs args = zuvo::tools::ParseToolArgs(argc, argv, {"--phrase"});
    if (args.help) {
        Usage(stdout);
        return 0;
    }
    if (!args.error.empty()) return BadUsage(args.error);
    std::string phraseName = "common";
    for (const auto& [name, value] : args.options) phraseName = value;  // --phrase, the last one given
    const auto& rest = args.operands;
    if (rest.empty() || (rest[0] != "encrypt" && rest[0] != "decrypt"))
        return BadUsage(rest.empty() ? "no command given (encrypt or decrypt)"
                                     : "unknown command '" + rest[0] + "' (encrypt or decrypt)");
    if (rest.size() != 3) return BadUsage(rest[0] + " takes INPUT and OUTPUT");
    NPassPhrases::EPassPhrase phrase;
    if (!NPassPhrases::FromName(phraseName.c_str(), phrase))
        return BadUsage("unknown pass phrase name '" + phraseName + "'");
    char passPhrase[32];
    NPassPhrases::GetDefault(phrase, passPhrase, sizeof passPhrase);

    const bool encrypt = rest[0] == "encrypt";
    const std::string& input = rest[1];
    const std::string& output = rest[2];
    std::vector<uint8_t> in, out;
    std::string why;
    if (!ReadAll(input, in, why)) {
        std::fprintf(stderr, "zuvo-cipher: cannot read %s: %s\n", input.c_str(), why.c_str());
        return kExitIo;
    }
    DCipher cipher;
    int tag[DCipher::TAG_LENGTH];
    int result;
    if (encrypt) {
        if (DCipher::LooksEncrypted(in.data(), in.size())) {
            std::fprintf(stderr, "zuvo-cipher: %s is already encrypted; nothing written (code %d)\n", input.c_str(),
                         static_cast<int>(DCipher::CIPHER_ALREADY_ENCRYPTED));
            return kExitAlreadyEncrypted;
        }
        DCipher::NewTag(tag);
        result = cipher.EncryptBuffer(in.data(), in.size(), passPhrase, tag, out);
    } else {
        // The tag is the file's own: a decryption checks it against itself.
        const char* signature = cipher.GetSignature(in.data(), in.size());
        if (!signature || std::strlen(signature) != DCipher::TAG_LENGTH ||
            !DCipher::LooksEncrypted(in.data(), in.size())) {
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
    mode_t mode = encrypt ? 0644 : 0600;
    if (!WriteAtomically(output, out, mode, why)) {
        std::fprintf(stderr, "zuvo-cipher: cannot write %s: %s\n", output.c_str(), why.c_str());
        return kExitIo;
    }
    return 0;
}
