// Build tool: decodes a PNG into raw RGBA (rows top to bottom, no padding),
// failing when the picture does not have the expected size.
// usage: png2rgba <in.png> <out.rgba> <width> <height>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: png2rgba <in.png> <out.rgba> <width> <height>\n");
    return 2;
  }
  const int want_width = std::atoi(argv[3]), want_height = std::atoi(argv[4]);
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(argv[1], &error);
  if (!loaded) {
    std::fprintf(stderr, "png2rgba: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  // An RGB picture gets an opaque alpha channel; RGBA stays as it is.
  GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  if (width != want_width || height != want_height || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    std::fprintf(stderr, "png2rgba: %s is %dx%d, expected %dx%d at 8 bits\n", argv[1], width,
                 height, want_width, want_height);
    g_object_unref(pixbuf);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  // Rows may be padded to the pixbuf's rowstride; write only the pixels.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int row = 0; row < height; ++row) {
    out.write(reinterpret_cast<const char*>(pixels + static_cast<std::size_t>(row) * stride),
              static_cast<std::streamsize>(width) * 4);
  }
  g_object_unref(pixbuf);
  if (!out.flush()) {
    std::fprintf(stderr, "png2rgba: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
