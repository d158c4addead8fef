// DIALOG statements, compiled to the 16-bit dialog template:
//   DWORD style, BYTE item count, WORD x, y, cx, cy,
//   menu, class (each 0, 0xFF and an ordinal, or a NUL-terminated name),
//   NUL-terminated caption, and with DS_SETFONT a WORD point size and face name;
// then per item:
//   WORD x, y, cx, cy, WORD id, DWORD style,
//   class (a byte 0x80 and up for the predefined classes, else a name),
//   NUL-terminated text, BYTE count of extra bytes (always 0 here).

#include "platform/tools/rc/parser.h"

#include <algorithm>
#include <cctype>

namespace rc {

namespace {

constexpr std::uint32_t kWsPopup = 0x80000000;
constexpr std::uint32_t kWsChild = 0x40000000;
constexpr std::uint32_t kWsVisible = 0x10000000;
// Contains the kWsBorder bit, so a caption brings the border with it.
constexpr std::uint32_t kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsBorder = 0x00800000;
constexpr std::uint32_t kWsSysMenu = 0x00080000;
constexpr std::uint32_t kWsGroup = 0x00020000;
constexpr std::uint32_t kWsTabStop = 0x00010000;
// Tells whoever reads the template that a point size and a face name follow the caption.
constexpr std::uint32_t kDsSetFont = 0x40;

// The same codes stand in kPredefinedClasses. The two lists must agree, or LTEXT and a CONTROL of
// class STATIC would get different classes.
constexpr std::uint8_t kClassButton = 0x80;
constexpr std::uint8_t kClassEdit = 0x81;
constexpr std::uint8_t kClassStatic = 0x82;
constexpr std::uint8_t kClassListBox = 0x83;

// The template counts its items in one byte; a 256th would turn the count into 0.
constexpr std::size_t kMaxItems = 255;

struct PredefinedClass {
    const char* name;
    std::uint8_t code;
};
// The names are in upper case because readClass() compares them with an upper-cased copy of the
// script's word.
constexpr PredefinedClass kPredefinedClasses[] = {
    { "BUTTON", 0x80 }, { "EDIT", 0x81 }, { "STATIC", 0x82 },
    { "LISTBOX", 0x83 }, { "SCROLLBAR", 0x84 }, { "COMBOBOX", 0x85 },
};

// The control statements other than CONTROL: their class and the style they
// start from; a style given in the statement is added to it.
struct ControlKind {
    const char* keyword;
    std::uint8_t classCode;
    std::uint32_t style;
    bool hasText;
};
constexpr std::uint32_t kBase = kWsChild | kWsVisible;
// EDITTEXT, for example, starts from 0x50810000: child, visible, tab stop and border. The keywords
// must be in upper case for Token::isName() to match them.
constexpr ControlKind kControlKinds[] = {
    { "LTEXT", kClassStatic, kBase | kWsGroup | 0x0, true },
    { "CTEXT", kClassStatic, kBase | kWsGroup | 0x1, true },
    { "RTEXT", kClassStatic, kBase | kWsGroup | 0x2, true },
    { "PUSHBUTTON", kClassButton, kBase | kWsTabStop | 0x0, true },
    { "DEFPUSHBUTTON", kClassButton, kBase | kWsTabStop | 0x1, true },
    { "CHECKBOX", kClassButton, kBase | kWsTabStop | 0x2, true },
    { "AUTOCHECKBOX", kClassButton, kBase | kWsTabStop | 0x3, true },
    { "RADIOBUTTON", kClassButton, kBase | 0x4, true },
    { "GROUPBOX", kClassButton, kBase | 0x7, true },
    { "EDITTEXT", kClassEdit, kBase | kWsTabStop | kWsBorder, false },
    { "LISTBOX", kClassListBox, kBase | kWsBorder | 0x1, false },
};

// Also serves for the dialog itself, which uses the rectangle, style and className but neither id
// nor text.
struct Item {
    std::uint16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    std::uint32_t style = 0;
    std::uint8_t classCode = 0; // 0: named by className
    std::string className;
    std::string text;
};

// A quoted text that goes into the template NUL-terminated.
std::string readText(Parser& parser, const char* what)
{
    Token token = parser.expectString(what);
    // A NUL inside the text would end it early, and the reader would take the rest for the next
    // fields.
    if (token.text.find('\0') != std::string::npos)
        parser.fail(token, std::string("a NUL cannot be part of the ") + what);
    return token.text;
}

void readRectangle(Parser& parser, Item& item)
{
    item.x = parser.word("x");
    parser.expectComma("after x");
    item.y = parser.word("y");
    parser.expectComma("after y");
    item.cx = parser.word("width");
    parser.expectComma("after width");
    item.cy = parser.word("height");
}

// Sets either classCode or className, never both. "Button" in any mix of cases becomes 0x80, while
// an unknown name is kept as it was written.
void readClass(Parser& parser, Item& item)
{
    Token token = parser.next();
    if (token.kind != TokenKind::String && token.kind != TokenKind::Name)
        parser.fail(token, "control class expected");
    std::string name = token.text;
    std::string upperName = name;
    for (char& c : upperName)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const PredefinedClass& predefined : kPredefinedClasses) {
        if (upperName == predefined.name) {
            item.classCode = predefined.code;
            return;
        }
    }
    // In the template an empty name means no class, and an embedded NUL would cut the name short.
    if (name.empty() || name.find('\0') != std::string::npos)
        parser.fail(token, "bad control class");
    item.className = name;
}

// CONTROL "text", id, class, style, x, y, cx, cy
Item readGenericControl(Parser& parser)
{
    Item item;
    item.text = readText(parser, "control text");
    parser.expectComma("after the control text");
    item.id = parser.word("control id");
    parser.expectComma("after the control id");
    readClass(parser, item);
    parser.expectComma("after the control class");
    // The style is required here, unlike in the keyword statements, and child and visible are
    // added whatever it says.
    item.style = kBase | parser.dword("control style");
    parser.expectComma("after the control style");
    readRectangle(parser, item);
    return item;
}

// KEYWORD ["text",] id, x, y, cx, cy [, style]
Item readControl(Parser& parser, const ControlKind& kind)
{
    Item item;
    item.classCode = kind.classCode;
    if (kind.hasText) {
        item.text = readText(parser, "control text");
        parser.expectComma("after the control text");
    }
    item.id = parser.word("control id");
    parser.expectComma("after the control id");
    readRectangle(parser, item);
    item.style = kind.style;
    // The optional style can add bits but not clear any: an LTEXT stays a group start even if its
    // statement gives 0.
    if (parser.acceptComma())
        item.style |= parser.dword("control style");
    return item;
}

// What the statements before BEGIN say of the dialog itself.
struct DialogHeader {
    Item dialog;
    ResourceName menu;
    std::string caption;
    std::uint16_t pointSize = 0;
    std::string face;
};

DialogHeader readDialogOptions(Parser& parser)
{
    DialogHeader header;
    Item& dialog = header.dialog;
    readRectangle(parser, dialog);
    // Without STYLE a dialog is a bordered pop-up with a system menu.
    dialog.style = kWsPopup | kWsBorder | kWsSysMenu;
    bool hasFont = false;

    while (!parser.peek().isName("BEGIN") && !parser.peek().isPunct('{')) {
        Token option = parser.next();
        if (option.isName("STYLE")) {
            dialog.style = parser.dword("dialog style");
        } else if (option.isName("CAPTION")) {
            header.caption = readText(parser, "caption");
            dialog.style |= kWsCaption;
        } else if (option.isName("FONT")) {
            header.pointSize = parser.word("font size");
            parser.expectComma("after the font size");
            header.face = readText(parser, "font face");
            hasFont = true;
        } else if (option.isName("MENU")) {
            header.menu = parser.resourceName(parser.next(), "menu name");
        } else if (option.isName("CLASS")) {
            readClass(parser, dialog);
            if (dialog.classCode != 0)
                parser.fail(option, "a dialog cannot have a predefined control class");
        } else {
            parser.fail(option, "dialog option or BEGIN expected");
        }
    }
    if (hasFont)
        dialog.style |= kDsSetFont;
    else if (dialog.style & kDsSetFont)
        parser.fail(parser.peek(), "DS_SETFONT needs a FONT statement");
    return header;
}

// The control statements from BEGIN to END.
std::vector<Item> readControls(Parser& parser)
{
    parser.expectBegin("for the dialog's controls");
    std::vector<Item> items;
    while (!parser.acceptEnd()) {
        Token keyword = parser.next();
        if (items.size() == kMaxItems)
            parser.fail(keyword, "a dialog holds at most 255 controls");
        if (keyword.isName("CONTROL")) {
            items.push_back(readGenericControl(parser));
            continue;
        }
        auto kind = std::find_if(std::begin(kControlKinds), std::end(kControlKinds),
                                 [&](const ControlKind& k) { return keyword.isName(k.keyword); });
        if (kind == std::end(kControlKinds))
            parser.fail(keyword, "control statement or END expected");
        items.push_back(readControl(parser, *kind));
    }
    return items;
}

std::vector<std::uint8_t> dialogBytes(const DialogHeader& header, const std::vector<Item>& items)
{
    const Item& dialog = header.dialog;
    ByteWriter out;
    out.dword(dialog.style);
    out.byte(static_cast<std::uint8_t>(items.size()));
    for (std::uint16_t v : { dialog.x, dialog.y, dialog.cx, dialog.cy })
        out.word(v);
    if (header.menu.ordinal == 0 && header.menu.name.empty())
        out.byte(0);
    else
        out.name(header.menu);
    out.text(dialog.className);
    out.text(header.caption);
    if (dialog.style & kDsSetFont) {
        out.word(header.pointSize);
        out.text(header.face);
    }
    for (const Item& item : items) {
        for (std::uint16_t v : { item.x, item.y, item.cx, item.cy, item.id })
            out.word(v);
        out.dword(item.style);
        if (item.classCode != 0)
            out.byte(item.classCode);
        else
            out.text(item.className);
        out.text(item.text);
        out.byte(0);
    }
    return std::move(out.bytes());
}

} // namespace

std::vector<std::uint8_t> compileDialog(Parser& parser)
{
    DialogHeader header = readDialogOptions(parser);
    std::vector<Item> items = readControls(parser);
    return dialogBytes(header, items);
}

} // namespace rc
