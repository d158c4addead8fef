// MENU statements, compiled to the 16-bit menu template: a header of WORD
// version 0 and WORD 0 (no extra header bytes), then the items in order. A plain
// item is WORD flags, WORD command id and its NUL-terminated text; a pop-up is
// WORD flags with MF_POPUP and its text, followed by its own items. The last item
// of every level carries MF_END. A separator is a plain item with flags 0, id 0
// and an empty text.

#include "platform/tools/rc/parser.h"

#include <algorithm>

namespace rc {

namespace {

constexpr std::uint16_t kMfGrayed = 0x0001;
constexpr std::uint16_t kMfInactive = 0x0002;
constexpr std::uint16_t kMfChecked = 0x0008;
constexpr std::uint16_t kMfPopup = 0x0010;
constexpr std::uint16_t kMfMenuBarBreak = 0x0020;
constexpr std::uint16_t kMfMenuBreak = 0x0040;
constexpr std::uint16_t kMfEnd = 0x0080;
constexpr std::uint16_t kMfHelp = 0x4000;

constexpr int kMaxMenuDepth = 8;

struct MenuOption {
    const char* keyword;
    std::uint16_t flag;
};
constexpr MenuOption kMenuOptions[] = {
    { "GRAYED", kMfGrayed }, { "INACTIVE", kMfInactive }, { "CHECKED", kMfChecked },
    { "MENUBARBREAK", kMfMenuBarBreak }, { "MENUBREAK", kMfMenuBreak }, { "HELP", kMfHelp },
};

std::uint16_t readOptions(Parser& parser)
{
    std::uint16_t flags = 0;
    while (true) {
        bool comma = parser.peek().isPunct(',');
        if (comma)
            parser.next();
        const Token& token = parser.peek();
        auto option = std::find_if(std::begin(kMenuOptions), std::end(kMenuOptions),
                                   [&](const MenuOption& o) { return token.isName(o.keyword); });
        if (option == std::end(kMenuOptions)) {
            if (comma)
                parser.fail(token, "menu item option expected");
            return flags;
        }
        flags |= option->flag;
        parser.next();
    }
}

// Items of one level up to its END; each item's bytes start at a recorded
// offset so that MF_END can be set on the last one afterwards.
void compileItems(Parser& parser, ByteWriter& out, int depth)
{
    std::size_t lastItem = SIZE_MAX;
    while (true) {
        Token keyword = parser.next();
        if (keyword.isName("END") || keyword.isPunct('}'))
            break;
        std::size_t itemStart = out.bytes().size();
        if (keyword.isName("MENUITEM")) {
            if (parser.peek().isName("SEPARATOR")) {
                parser.next();
                out.word(0);
                out.word(0);
                out.text("");
            } else {
                Token text = parser.expectString("menu item text");
                if (text.text.find('\0') != std::string::npos)
                    parser.fail(text, "a NUL cannot be part of the menu item text");
                parser.expectComma("after the menu item text");
                std::uint16_t id = parser.word("menu item id");
                out.word(readOptions(parser));
                out.word(id);
                out.text(text.text);
            }
        } else if (keyword.isName("POPUP")) {
            if (depth + 1 >= kMaxMenuDepth)
                parser.fail(keyword, "menus nested too deeply");
            Token text = parser.expectString("pop-up text");
            if (text.text.find('\0') != std::string::npos)
                parser.fail(text, "a NUL cannot be part of the pop-up text");
            out.word(static_cast<std::uint16_t>(kMfPopup | readOptions(parser)));
            out.text(text.text);
            parser.expectBegin("for the pop-up's items");
            std::size_t before = out.bytes().size();
            compileItems(parser, out, depth + 1);
            if (out.bytes().size() == before)
                parser.fail(text, "a pop-up needs at least one item");
        } else {
            parser.fail(keyword, "MENUITEM, POPUP or END expected");
        }
        lastItem = itemStart;
    }
    if (lastItem == SIZE_MAX)
        return;
    // Flags are the item's first word; MF_END goes into its low byte.
    out.bytes()[lastItem] = static_cast<std::uint8_t>(out.bytes()[lastItem] | kMfEnd);
}

} // namespace

std::vector<std::uint8_t> compileMenu(Parser& parser)
{
    Token begin = parser.peek();
    parser.expectBegin("for the menu's items");
    ByteWriter out;
    out.word(0); // version
    out.word(0); // no extra header bytes
    compileItems(parser, out, 0);
    if (out.bytes().size() == 4)
        parser.fail(begin, "a menu needs at least one item");
    return std::move(out.bytes());
}

} // namespace rc
