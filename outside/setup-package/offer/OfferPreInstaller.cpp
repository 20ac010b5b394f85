// The partner's pre-installer, as a stand-in: the wizard starts it beside
// itself after a finished installation whose offer was kept, with the
// offer's address ("/dl=...") and command line ("/cl=..."). It writes its
// arguments, one a line, to the file named by ZUVO_OFFER_ARGS (when set)
// and ends with 0; it downloads and runs nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(
            "usage: OfferPreInstaller /dl=<address> /cl=<command line>\n"
            "The partner offer's pre-installer, a test stand-in: writes its arguments to the file\n"
            "ZUVO_OFFER_ARGS names and ends with 0; it downloads and runs nothing.\n",
            stdout);
        return 0;
    }
    if (const char* out = std::getenv("ZUVO_OFFER_ARGS"); out && *out) {
        // Whole or not at all: a reader never sees half of the list.
        const std::string temporary = std::string(out) + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary);
            for (int i = 1; i < argc; ++i) file << argv[i] << '\n';
        }
        std::rename(temporary.c_str(), out);
    }
    return 0;
}
