// Feeds arbitrary bytes to the locale codec as text from outside (UTF-8 or
// EUC-JP, by the first byte) and checks that every byte comes back out
// exactly, whole and when read and written in two pieces cut anywhere (on
// the screen up to where the blanks of narrow characters stand), and as a
// file written with the encoding mark it needs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/locale_codec.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static bool utf8_selected = false;
    bool utf8 = (data[0] & 1) == 0;
    if (utf8 != utf8_selected || !codec_active()) {
        codec_select(utf8 ? "UTF-8" : "EUC-JP");
        utf8_selected = utf8;
    }
    codec_reset_user_codes();
    std::size_t cut = data[1] % (size - 1);
    std::string_view x(reinterpret_cast<const char*>(data) + 2, size - 2);
    cut = cut > x.size() ? x.size() : cut;

    std::string in = codec_in(x);
    if (codec_refused_count() > 0) return 0;  // the area ran out: nothing to compare
    check(codec_out(in) == x);

    CodecDecoder decoder;
    std::string pieced;
    decoder.put(x.data(), cut, pieced);
    decoder.put(x.data() + cut, x.size() - cut, pieced);
    decoder.finish(pieced);
    check(pieced == in);

    std::size_t cut_in = in.empty() ? 0 : data[1] % in.size();
    for (CodecTarget target : {CodecTarget::DATA, CodecTarget::SCREEN}) {
        CodecEncoder encoder(target);
        std::string out;
        encoder.put(in.data(), cut_in, out);
        encoder.put(in.data() + cut_in, in.size() - cut_in, out);
        encoder.finish(out);
        std::string whole = codec_out(in, target);
        if (target == CodecTarget::SCREEN) {
            // Each write is a run of text of its own: the blanks of narrow
            // characters come at its end, so only where they stand differs.
            check(out.size() == whole.size());
            std::erase(out, ' ');
            std::erase(whole, ' ');
        }
        check(out == whole);
    }

    // Written to a file as the history is, it reads back the same.
    const std::string file = codec_encoding_mark(in) + codec_out(in);
    std::string read_back = codec_in_file(file);
    if (codec_refused_count() == 0) check(codec_out(read_back) == file);

    // The same bytes taken as Shift-JIS inside must convert without harm.
    std::string screen = codec_out(x, CodecTarget::SCREEN);
    check(!screen.empty() || x.empty());
    return 0;
}
