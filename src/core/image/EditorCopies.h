#pragma once

#include "image/ConfigImage.h"

#include <array>

// The two editors' page copies beside the image (ConfigImage::CharsPageCopy
// and ProgramPageCopy) and what each held when it last matched its image
// page: taken from it, applied to it or reset to it. What differs from
// that are edits the editor has not applied; a copy without them is the
// image's page and follows it whenever the page changes.
class EditorCopies {
public:
    enum Editor { Chars, Program };
    static constexpr std::array<Editor, 2> kEditors{Chars, Program};

    explicit EditorCopies(ConfigImage &image) : m_image(image) {}

    PageBuffer &copy(Editor editor);
    // The copy holds edits not applied to the image. The checksum byte does
    // not count: the apply step renews it in the image only.
    bool pending(Editor editor) const;
    // The copy takes the image's page; edits not applied are dropped.
    void follow(Editor editor, int page);
    // The copy has just been written into the image.
    void applied(Editor editor);

private:
    const PageBuffer &copy(Editor editor) const;

    ConfigImage &m_image;
    std::array<PageBuffer, 2> m_matched{};
};
