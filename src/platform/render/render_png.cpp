// Screenshots: the last drawn frame read back and written as a PNG.
#include "platform/render/internal/render_impl.hpp"

#include <png.h>

namespace hm {

using namespace render_detail;

namespace {

// Kept apart from C++ objects: libpng reports errors by longjmp.
bool write_png(std::FILE* fp, int w, int h, const uint8_t* bottom_up_rgba)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = h - 1; y >= 0; --y) {
        png_write_row(png, bottom_up_rgba + static_cast<ptrdiff_t>(y) * w * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool RenderSystem::screenshot(const std::filesystem::path& file)
{
    Impl& d = *impl_;
    if (!d.drawing() || !d.frame_drawn || d.drawable_w <= 0 || d.drawable_h <= 0) {
        return false;
    }
    SDL_GL_MakeCurrent(d.window, d.context);
    const int w = d.drawable_w;
    const int h = d.drawable_h;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::FILE* fp = std::fopen(file.c_str(), "wb");
    if (!fp) {
        log_line("Render: cannot write \"" + file.string() + "\"");
        return false;
    }
    // GL rows run bottom to top; PNG rows top to bottom. The alpha channel is forced opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    if (!write_png(fp, w, h, pixels.data())) {
        std::fclose(fp);
        log_line("Render: writing \"" + file.string() + "\" failed");
        return false;
    }
    const bool ok = std::fclose(fp) == 0;
    return ok;
}

} // namespace hm
