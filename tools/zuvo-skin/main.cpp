// zuvo-skin: draws the skin's pictures from a picture list ("id, kind, size,
// role, user" a line; the role names what a picture shows) into a folder,
// with the resource script "skin.rc" that zuvo-rc compiles into the skin
// bundle. Every file is replaced whole (a temporary file renamed over it).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Pictures.h"
#include "Sheet.h"

namespace {

void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: zuvo-skin [-o FOLDER] [--sheet FILE.png] [--] LIST\n"
                 "Draws the pictures of LIST (lines of id, kind, size, role, user, tab separated;\n"
                 "kinds: bitmap WxH, icon NxN[,NxN...], gif WxH/FRAMES, wav Nms) into FOLDER,\n"
                 "with the resource script FOLDER/skin.rc that names them, and/or on one contact\n"
                 "sheet with each picture's id, kind and role under it.\n"
                 "  -o FOLDER         where the files go (it must exist)\n"
                 "  --sheet FILE.png  where the contact sheet goes\n"
                 "  -h, --help this text; -- ends the options\n"
                 "Exit codes: 0 done, 1 the list is faulty (file:line: reason), 2 usage, 3 output.\n");
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, list, sheet;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "-o" && i + 1 < argc) {
            folder = argv[++i];
        } else if (options && a == "--sheet" && i + 1 < argc) {
            sheet = argv[++i];
        } else if (options && (a == "-h" || a == "--help")) {
            Usage(stdout);
            return 0;
        } else if (options && !a.empty() && a[0] == '-') {
            std::fprintf(stderr, "zuvo-skin: unknown option '%s'\n", a.c_str());
            Usage(stderr);
            return 2;
        } else if (list.empty()) {
            list = a;
        } else {
            Usage(stderr);
            return 2;
        }
    }
    if ((folder.empty() && sheet.empty()) || list.empty()) {
        Usage(stderr);
        return 2;
    }
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zuvo-skin: cannot read %s\n", list.c_str());
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<zuvo::skin::PictureRow> rows;
    std::string error;
    if (!zuvo::skin::ReadPictureList(text.str(), list, rows, error)) {
        std::fprintf(stderr, "zuvo-skin: %s\n", error.c_str());
        return 1;
    }
    if (!sheet.empty() && !zuvo::skin::WriteSheet(rows, sheet, error)) {
        std::fprintf(stderr, "zuvo-skin: %s\n", error.c_str());
        return 3;
    }
    if (folder.empty()) return 0;
    std::string script = "# Made by zuvo-skin from " + list + ".\n";
    for (const auto& row : rows) {
        std::string name, bytes, statement;
        const std::string id = std::to_string(row.id);
        if (row.kind == "bitmap") {
            name = id + ".bmp";
            bytes = zuvo::skin::DrawBitmap(row);
            statement = "BITMAP " + id;
        } else if (row.kind == "icon") {
            name = id + ".ico";
            bytes = zuvo::skin::DrawIcon(row);
            statement = "ICON " + id;
        } else if (row.kind == "gif") {
            name = id + ".gif";
            bytes = zuvo::skin::DrawGif(row);
            statement = "FILE GIF " + id;
        } else {
            name = id + ".wav";
            bytes = zuvo::skin::MakeWav(row);
            statement = "FILE WAV " + id;
        }
        if (!WriteWhole(folder + "/" + name, bytes)) {
            std::fprintf(stderr, "zuvo-skin: cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 3;
        }
        script += statement + " \"" + name + "\"\n";
    }
    if (!WriteWhole(folder + "/skin.rc", script)) {
        std::fprintf(stderr, "zuvo-skin: cannot write %s/skin.rc\n", folder.c_str());
        return 3;
    }
    return 0;
}
