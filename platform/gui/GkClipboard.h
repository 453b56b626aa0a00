// The clipboard with Windows formats: the standard text (Windows-1252 bytes
// ending in a 0 byte), device-independent bitmaps (packed DIBs), metafile
// pictures (the drawing layer's metafilePictureBytes form, also offered to
// other programs as a placeable metafile), enhanced metafiles and formats the
// program registers by name, side by side.
// Text and pictures are exchanged with other programs as text and images;
// every format also keeps its exact bytes for the program itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/draw/QWdrawMetafile.h"

class GkClipboard {
public:
    enum StandardFormat : unsigned {
        kText = 1,
        kBitmap = 2,  // any picture, handed out as a packed DIB
        kMetafilePicture = 3,
        kDib = 8,
        kEnhMetafile = 14,
    };

    // The number of a named format (the same name always gives the same
    // number, from 0xC000 on); 0 for an empty name.
    static unsigned registerFormat(std::string_view name);
    // The name of a registered format, empty for others.
    static std::string formatName(unsigned format);

    static bool isAvailable(unsigned format);
    // The bytes of a format, none when it is not there.
    static std::optional<std::string> get(unsigned format);
    // Empties the clipboard and puts these formats on it at once.
    static void put(const std::vector<std::pair<unsigned, std::string>>& content);
    static void clear();

    // Content as another program puts it, none of the program's own formats:
    // text (UTF-8), an image (width x height pixels, 4 bytes each: blue,
    // green, red, alpha) and a placeable metafile file, each when given.
    struct OtherProgramContent {
        std::optional<std::string> text;
        int imageWidth = 0;
        int imageHeight = 0;
        std::string imagePixels;
        std::optional<std::string> metafileFile;
    };
    static void putFromOtherProgram(const OtherProgramContent& content);

    // The metafile picture on the clipboard (its metafile is new and the
    // caller's to delete); none when there is none or it is damaged.
    static std::optional<qwdraw::MetafilePicture> getMetafile();
};
