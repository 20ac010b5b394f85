// The removal benchmark's baseline program: unlinks the files of a listing
// under a folder and removes its folders deepest first, what `dpkg -r` does
// to a package's files. The listing has one "f <path>" or "d <path>" a line,
// in the archive's order (a folder before what it holds).
//     zuvo-bench-unlink-listed <folder> <listing>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string folder = argv[1];
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    std::string list;
    char block[65536];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) list.append(block, static_cast<size_t>(n));
    ::close(fd);
    std::vector<std::string> folders;
    for (size_t at = 0, nl; at < list.size(); at = nl + 1) {
        nl = list.find('\n', at);
        if (nl == std::string::npos) nl = list.size();
        if (nl - at < 3) continue;
        const std::string path = folder + "/" + list.substr(at + 2, nl - at - 2);
        if (list[at] == 'd') folders.push_back(path);
        else if (::unlink(path.c_str()) != 0) return 1;
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (::rmdir(it->c_str()) != 0) return 1;
    return 0;
}
