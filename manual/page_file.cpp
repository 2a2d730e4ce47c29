#include "manual/page_file.h"

#include <cerrno>
#include <cstdio>

#include <dlfcn.h>
#include <zlib.h>

namespace {

// zlib is loaded when the first compressed page is read: most runs read no
// manual page, and a library linked in is mapped and loaded at every start.
struct Zlib {
    decltype(&inflateInit2_) init;
    decltype(&::inflate) run;
    decltype(&inflateReset) reset;
    decltype(&inflateEnd) end;
};

const Zlib* zlib() {
    static const Zlib* loaded = [] () -> const Zlib* {
        void* library = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Zlib z;
        z.init = reinterpret_cast<decltype(z.init)>(dlsym(library, "inflateInit2_"));
        z.run = reinterpret_cast<decltype(z.run)>(dlsym(library, "inflate"));
        z.reset = reinterpret_cast<decltype(z.reset)>(dlsym(library, "inflateReset"));
        z.end = reinterpret_cast<decltype(z.end)>(dlsym(library, "inflateEnd"));
        if (z.init && z.run && z.reset && z.end) return &z;
        return nullptr;
    }();
    return loaded;
}

bool is_gzip(const std::string& data) {
    return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f && static_cast<unsigned char>(data[1]) == 0x8b;
}

}  // namespace

PageFile inflate_page(const std::string& data) {
    PageFile page;
    const Zlib* z = zlib();
    if (!z) {
        page.errno_value = ELIBACC;
        return page;
    }
    page.opened = true;
    z_stream zs{};
    // 15 + 16: gzip data only, with the largest window.
    if (z->init(&zs, 15 + 16, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) {
        page.damaged = true;
        return page;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    char out[65536];
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(out);
        zs.avail_out = sizeof out;
        int rc = z->run(&zs, Z_NO_FLUSH);
        std::size_t got = sizeof out - zs.avail_out;
        if (page.text.size() + got > PAGE_TEXT_BOUND) {
            page.text.append(out, PAGE_TEXT_BOUND - page.text.size());
            page.cut = true;
            break;
        }
        page.text.append(out, got);
        if (rc == Z_STREAM_END) {
            // Another member may follow (gzip files can be concatenated).
            if (zs.avail_in == 0 || !is_gzip(std::string(reinterpret_cast<char*>(zs.next_in), zs.avail_in < 2 ? zs.avail_in : 2))) break;
            z->reset(&zs);
            continue;
        }
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR && got > 0) continue;
        // The data ends before its stream does, or is not what gzip writes.
        page.damaged = true;
        break;
    }
    z->end(&zs);
    return page;
}

PageFile read_page_file(const std::string& path) {
    PageFile page;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        page.errno_value = errno;
        return page;
    }
    std::string data;
    char buf[65536];
    bool over = false;
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        if (n == 0) break;
        // Compressed pages are read up to the same bound: text compresses
        // well, so nothing a page may hold is lost by it.
        if (data.size() + n > PAGE_TEXT_BOUND) {
            data.append(buf, PAGE_TEXT_BOUND - data.size());
            over = true;
            break;
        }
        data.append(buf, n);
    }
    bool failed = std::ferror(f) != 0;
    int error = errno;
    std::fclose(f);
    if (failed && data.empty()) {
        page.errno_value = error;
        return page;
    }
    if (is_gzip(data)) {
        page = inflate_page(data);
        if (over && !page.cut) page.damaged = true;
        return page;
    }
    page.opened = true;
    page.text = std::move(data);
    page.cut = over;
    return page;
}
