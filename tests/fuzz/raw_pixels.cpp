// Picture files that are neither PNG nor JPEG: raw square pixels, plain or
// gzip-compressed, read through the file loader.
#include "FuzzSupport.h"

#include "render/Bitmap.h"

namespace {

// A device of small textures: a picture of more than 256 x 256 pixels is a
// bomb to it, so that inputs of a few hundred bytes reach the refusal and
// the limit on inflating, and no input inflates to much more than that
// (with the device of a real screen a seed of that kind takes 70 KB and
// each run inflates 70 MB).
class SmallDevice : public vorn::test::RecordingRender {
public:
    int maxTextureSize() const override { return 256; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::setUp();
    static SmallDevice device;
    vorn::Render::setInstance(&device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = vorn::fuzz::writeScratch("picture.raw", data, size);
    for (const int format : {vorn::PixelFormatRGBA8888, vorn::PixelFormatRGB565, vorn::PixelFormatA8}) {
        vorn::Bitmap bitmap;
        bitmap.loadFromFile(path.c_str(), format);
    }
    return 0;
}
