// Resources: menu "OXL" (its Tools items from the tool table), dialogs
// "ABOUT", "INFO", "USER_FILE", icons "OXL" and "GLYPH", cursor "CROSSHAIR",
// and bitmap 1011 of the About box; then each tool row's own.
#include "app/resources.h"
#include <string>
#include <vector>
#include "app/oxl.h"
#include "control/frame.h"
#include "control/geom.h"
#include "control/ids.h"
#include "modules/tools.h"

// ---- Menu "OXL"

namespace {
// The bar up to the Tools pull-down, whose items are the tool rows'.
const MENUITEMTEMPLATE OxlMenuHead[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING, IDM_NEW, "&New"},
    {MF_STRING, IDM_OPEN, "&Open..."},
    {MF_STRING | MF_GRAYED, IDM_SAVE, "&Save"},
    {MF_STRING | MF_GRAYED, IDM_SAVEAS, "Save &as..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_GRAYED, IDM_PRINT, "&Print..."},
    {MF_STRING | MF_GRAYED, IDM_PAGESETUP, "Page se&tup..."},
    {MF_STRING | MF_GRAYED, IDM_PRINTERSETUP, "P&rinter setup..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, IDM_USERTYPE, "Define User Type..."},
    {MF_STRING | MF_END, IDM_EXIT, "E&xit"},
    {MF_POPUP, 0, "&Edit"},
    {MF_STRING, IDM_UNDO, "&Undo\tCtrl+Z"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_GRAYED, IDM_NOTYET, "Cu&t\tCtrl+X"},
    {MF_STRING | MF_GRAYED, IDM_NOTYET, "&Paste\tCtrl+V"},
    {MF_STRING | MF_GRAYED, IDM_NOTYET, "C&lear\tDel"},
    {MF_STRING, IDM_DUPLICATE, "&Duplicate"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, IDM_SELECTALL, "&Select All"},
    {MF_POPUP, 0, "&View"},
    {MF_STRING, IDM_ONETOONE, "O&ne to One"},
    {MF_STRING, IDM_ZOOMIN, "Zoom &In\t+"},
    {MF_STRING, IDM_ZOOMOUT, "Zoom &Out\t-"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, IDM_INFO, "&Image Info..."},
    {MF_POPUP, 0, "&Image"},
    {MF_STRING, IDM_SCALE, "&Scale..."},
    {MF_STRING, IDM_TRANSFORM, "&Transform..."},
    {MF_STRING, IDM_FRAME, "&Frame to Frame..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_GRAYED | MF_END, IDM_CAPTURE, "&Capture..."},
};
// The bar after it.
const MENUITEMTEMPLATE OxlMenuTail[] = {
    {MF_STRING | MF_END, IDM_ABOUT, "A&bout..."},
};
}  // namespace

// The template is one flat list: a MF_POPUP row opens a pull-down, the rows after it are its
// items, and the row flagged MF_END closes it. The head ends with every pull-down closed, so the
// next MF_POPUP lands on the bar itself, and the tail's MF_END closes the bar.
std::vector<MENUITEMTEMPLATE> OxlMenu()
{
    std::vector<MENUITEMTEMPLATE> menu(std::begin(OxlMenuHead), std::end(OxlMenuHead));
    // Index of the Tools heading, kept so that a size of popup + 1 afterwards shows that no tool
    // added an item.
    size_t popup = menu.size();
    menu.push_back({MF_POPUP, 0, "&Tools"});
    for (size_t t = 0; t < ToolCount; ++t)
        if (Tools[t].menuText) menu.push_back({MF_STRING, (UINT)Tools[t].id, Tools[t].menuText});
    // The last item can't be known before the loop, as rows without menuText are skipped, so
    // MF_END is set on whichever came last. Without it "About..." would be read as one more Tools
    // item instead of a bar entry.
    if (menu.size() == popup + 1)
        menu.pop_back();  // no tool has an item: no Tools pull-down
    else
        menu.back().flags |= MF_END;
    menu.insert(menu.end(), std::begin(OxlMenuTail), std::end(OxlMenuTail));
    return menu;
}

// ---- Dialogs

namespace {
constexpr DWORD CHILD_TAB = WS_TABSTOP;
// ES_AUTOHSCROLL lets a box take more text than its narrow width shows.
constexpr DWORD EDIT = ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// The texts inside the group carry id -1 because nothing needs to find them by id. ORDWELL_VERSION
// has to be a string literal, since it is joined to "Version " at compile time.
const DLGITEMTEMPLATE AboutItems[] = {
    {-1, "static", "OXL", 7, 7, 18, 16, SS_ICON},
    {-1, "static", "IMAGE ORDWELL", 24, 6, 112, 11, SS_CENTER},
    {12, "BorShade", "", 5, 4, 151, 88, BSS_GROUP},
    {-1, "static", "Ordwell", 10, 26, 141, 10, SS_CENTER},
    {-1, "static", "Version " ORDWELL_VERSION, 10, 38, 141, 10, SS_CENTER},
    // Two lines each in the dialog's font: both wrap within the group.
    {-1, "static", "Image processing for 8-bit gray and palette images", 10, 50, 141, 20, SS_CENTER},
    {-1, "static", "Open, view, filter, map and save images.", 10, 71, 141, 20, SS_CENTER},
    {13, "BorShade", "", 24, 96, 112, 64, BSS_GROUP},
    {ID_ABOUT_PICTURE, "BorBtn", "", 26, 98, 107, 59, 0},
    {1, "button", "OK", 59, 162, 43, 14, BS_DEFPUSHBUTTON | CHILD_TAB},
};
// Positions and sizes are in dialog units, which scale with the dialog's font, so another font or
// point size changes the whole layout. There is no WS_SYSMENU here, so the caption has no close
// box, unlike the two dialogs below. The item count comes from the array and follows any row added
// to it.
const DLGTEMPLATE AboutDialog = {
    WS_POPUP | WS_CAPTION | DS_MODALFRAME,    64, 40, 161, 179, nullptr, BORDLGCLASS, "", 10, "Arial", AboutItems,
    sizeof AboutItems / sizeof AboutItems[0],
};

// The panel is owner-drawn: the template gives only its place and id, and its content is painted
// at run time.
const DLGITEMTEMPLATE InfoItems[] = {
    {1, "button", "OK", 62, 94, 50, 14, BS_DEFPUSHBUTTON | CHILD_TAB},
    {-1, "BorShade", "", 6, 6, 158, 83, BSS_GROUP},
    {ID_INFO_PANEL, "BorBtn", "", 8, 8, 154, 78, BBS_OWNERDRAW},
};
const DLGTEMPLATE InfoDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    47,
    43,
    170,
    115,
    nullptr,
    BORDLGCLASS,
    "Image Info",
    8,
    "MS Sans Serif",
    InfoItems,
    sizeof InfoItems / sizeof InfoItems[0],
};

// The order of the rows is also the order of the Tab key. WS_GROUP starts a group that runs to the
// next row with WS_GROUP, and automatic radio buttons clear each other only within it: the five
// profiles end at the Extension box and the two bit depths at the Shift Bits box. A row moved
// across such a border would join the wrong set.
const DLGITEMTEMPLATE UserFileItems[] = {
    {-1, "BorShade", "Profile", 5, 16, 37, 76, BSS_GROUP},
    {11, "BorRadio", "1", 13, 24, 21, 10, BS_AUTORADIOBUTTON | WS_GROUP | CHILD_TAB},
    {12, "BorRadio", "2", 13, 37, 21, 10, BS_AUTORADIOBUTTON},
    {13, "BorRadio", "3", 13, 50, 21, 10, BS_AUTORADIOBUTTON},
    {14, "BorRadio", "4", 13, 63, 21, 10, BS_AUTORADIOBUTTON},
    {15, "BorRadio", "5", 13, 76, 21, 10, BS_AUTORADIOBUTTON},
    {107, "BorShade", "Parameters", 49, 16, 95, 76, BSS_GROUP},
    {-1, "static", "Extension", 52, 23, 37, 8, SS_RIGHT},
    {ID_USER_EXT, "edit", "", 92, 20, 21, 12, EDIT | WS_GROUP},
    {-1, "static", "Header", 52, 37, 37, 8, SS_RIGHT},
    {ID_USER_HEADER, "edit", "", 92, 34, 21, 12, EDIT},
    {22, "BorCheck", "P", 116, 36, 18, 10, BS_AUTOCHECKBOX | CHILD_TAB},
    {-1, "static", "Width", 52, 51, 37, 8, SS_RIGHT},
    {ID_USER_WIDTH, "edit", "", 92, 48, 21, 12, EDIT},
    {23, "BorCheck", "P", 116, 50, 18, 10, BS_AUTOCHECKBOX | CHILD_TAB},
    {-1, "static", "Height", 52, 65, 37, 8, SS_RIGHT},
    {ID_USER_HEIGHT, "edit", "", 92, 62, 21, 12, EDIT},
    {24, "BorCheck", "P", 116, 64, 18, 10, BS_AUTOCHECKBOX | CHILD_TAB},
    {106, "BorShade", "Bits/pixel", 5, 109, 37, 35, BSS_GROUP},
    {ID_USER_BITS8, "BorRadio", "8", 13, 114, 21, 10, BS_AUTORADIOBUTTON | WS_GROUP | CHILD_TAB},
    {ID_USER_BITS16, "BorRadio", "16", 13, 127, 21, 10, BS_AUTORADIOBUTTON},
    {107, "BorShade", "16 Bit Options", 49, 109, 95, 35, BSS_GROUP},
    {-1, "static", "Shift Bits", 52, 116, 37, 8, SS_RIGHT},
    {ID_USER_SHIFT, "edit", "", 92, 114, 11, 12, EDIT | WS_GROUP},
    {31, "BorCheck", "Swap MSB/LSB", 55, 128, 80, 10, BS_AUTOCHECKBOX | CHILD_TAB},
    {1, "button", "OK", 25, 153, 42, 15, BS_DEFPUSHBUTTON | WS_GROUP | CHILD_TAB},
    {2, "button", "Cancel", 82, 153, 42, 15, BS_PUSHBUTTON | CHILD_TAB},
};
const DLGTEMPLATE UserFileDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    94,
    36,
    149,
    174,
    nullptr,
    BORDLGCLASS,
    "User File Type",
    9,
    "MS Sans Serif",
    UserFileItems,
    sizeof UserFileItems / sizeof UserFileItems[0],
};

// ---- Pictures

// Pictures are drawn as text: a key per colour.
struct ART {
    // One string for each pixel row, one character for each pixel. A character that is not in
    // keys, such as '.', has no colour assigned to it.
    std::vector<std::string> rows;
    // Pointers into rows, filled by Make; a later change to rows leaves them stale.
    std::vector<const char*> ptrs;
    // Parallel to colors: the character at keys[i] is drawn in colors[i], so both must grow in the
    // same order.
    std::string keys;
    // Each value is 0xAARRGGBB; the pictures here use full alpha throughout.
    std::vector<uint32_t> colors;
    ICONART art{};
    const ICONART* Make(int w, int h, int hx = 0, int hy = 0)
    {
        // Cleared first so that a second call doesn't append the rows again. The result points
        // into this object, so Make belongs on an ART that is already in its final place and
        // outlives the use of the picture. Nothing checks w and h against rows: they must be the
        // size the picture was drawn with.
        ptrs.clear();
        for (auto& r : rows) ptrs.push_back(r.c_str());
        art = ICONART{w, h, hx, hy, ptrs.data(), keys.c_str(), colors.data()};
        return &art;
    }
};

// "OXL": a gray ramp framed in black with a pseudo-colour band, the
// program's two palettes at a glance.
ART OxlIcon()
{
    ART a;
    a.keys = "k0123456789abcdefrygb";
    // Sixteen even grays from black to white: 17 times 15 is 255.
    for (int i = 0; i < 16; ++i) {
        uint32_t v = (uint32_t)(i * 17);
        a.colors.push_back(0xFF000000u | v << 16 | v << 8 | v);
    }
    // The black for 'k' goes in front because 'k' is the first key; it moves the grays to indexes
    // 1 to 16, under '0' to 'f'. The four colours appended next match "rygb", which makes 21 of
    // each.
    a.colors.insert(a.colors.begin(), 0xFF000000u);
    a.colors.push_back(0xFFFF0000u);
    a.colors.push_back(0xFFFFFF00u);
    a.colors.push_back(0xFF00C000u);
    a.colors.push_back(0xFF0000FFu);
    for (int y = 0; y < 32; ++y) {
        std::string r;
        for (int x = 0; x < 32; ++x) {
            // Inside the frame x runs from 1 to 30, so (x - 1) * 16 / 30 gives 0 to 15, and the 1
            // added to it skips 'k'. In the band from row 24 down, (x - 1) * 4 / 30 gives 0 to 3,
            // blue at the left to red at the right.
            if (x == 0 || y == 0 || x == 31 || y == 31)
                r += 'k';
            else if (y >= 24)
                r += "bgyr"[(x - 1) * 4 / 30];
            else
                r += a.keys[1 + (x - 1) * 16 / 30];
        }
        a.rows.push_back(r);
    }
    return a;
}

// "GLYPH": a small framed picture for the image windows.
ART GlyphIcon()
{
    ART a;
    a.keys = "kwsb";
    a.colors = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFF4060C0u};
    for (int y = 0; y < 32; ++y) {
        std::string r;
        for (int x = 0; x < 32; ++x) {
            // The tests go from the outside in: an uncoloured margin two pixels wide, the black
            // frame at 2 and 29, then the picture. The gray part has a slanted edge: it starts at
            // x = 16 in row 19 and at x = 7 in row 28.
            if (x < 2 || y < 2 || x > 29 || y > 29)
                r += '.';
            else if (x == 2 || y == 2 || x == 29 || y == 29)
                r += 'k';
            else if (y > 18 && x + y > 34)
                r += 's';
            else if (y < 12)
                r += 'b';
            else
                r += 'w';
        }
        a.rows.push_back(r);
    }
    return a;
}

// "CROSSHAIR": a thin cross with an open centre, white-edged so it shows on
// dark and light pixels alike.
ART CrosshairCursor()
{
    ART a;
    a.keys = "kw";
    a.colors = {0xFF000000u, 0xFFFFFFFFu};
    for (int y = 0; y < 32; ++y) {
        std::string r(32, '.');
        for (int x = 0; x < 32; ++x) {
            // The arms cover 0 to 11 and 19 to 30, which leaves seven open pixels around 15.
            // Stopping before 31 keeps both arms equally long about the hot spot at (15, 15).
            bool onV = x == 15 && (y < 12 || y > 18) && y < 31;
            bool onH = y == 15 && (x < 12 || x > 18) && x < 31;
            bool edgeV = (x == 14 || x == 16) && (y < 12 || y > 18) && y < 31;
            bool edgeH = (y == 14 || y == 16) && (x < 12 || x > 18) && x < 31;
            if (onV || onH)
                r[x] = 'k';
            else if (edgeV || edgeH)
                r[x] = 'w';
        }
        a.rows.push_back(r);
    }
    return a;
}

// Bitmap 1011, the About box's picture: the gray, pseudo-colour and colour
// sections of the application palette as three bands.
ART AboutBitmap(int w, int h)
{
    ART a;
    const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Keys are handed out in the order of k: 32 grays, 16 pseudo-colours, 12 user colours, 60 of
    // its 62 characters. The drawing loop relies on these starts at 0, 32 and 48. The gray i * 255
    // / 31 reaches exactly 255 at i = 31.
    for (int i = 0; i < 32; ++i) {
        a.keys += k[i];
        uint32_t v = (uint32_t)(i * 255 / 31);
        a.colors.push_back(0xFF000000u | v << 16 | v << 8 | v);
    }
    // A local copy of the sections is filled, so the picture doesn't depend on the desktop's
    // palette having been made.
    PALSECTIONS sections;
    FillColors(sections);
    // Every fourth entry is taken, from 0 up to 60.
    for (int i = 0; i < 16; ++i) {
        a.keys += k[32 + i];
        const PALENTRY& e = sections.pePseudo[i * 4];
        a.colors.push_back(0xFF000000u | (uint32_t)e.red << 16 | (uint32_t)e.green << 8 | e.blue);
    }
    // Steps of 11 spread the twelve samples over the section, from entry 0 to entry 121.
    for (int i = 0; i < 12; ++i) {
        a.keys += k[48 + i];
        const PALENTRY& e = sections.peUser[(i * 11) % 125];
        a.colors.push_back(0xFF000000u | (uint32_t)e.red << 16 | (uint32_t)e.green << 8 | e.blue);
    }
    // At 160 by 96 the grays fill rows 0 to 47, the pseudo-colours 48 to 79 and the user colours
    // 80 to 95. Across, x * 32 / w makes each gray 5 pixels wide and x * 16 / w each pseudo-colour
    // 10; at x = 159 the last band's index is 11, its last key.
    for (int y = 0; y < h; ++y) {
        std::string r;
        for (int x = 0; x < w; ++x) {
            if (y < h / 2)
                r += a.keys[x * 32 / w];
            else if (y < h * 5 / 6)
                r += a.keys[32 + x * 16 / w];
            else
                r += a.keys[48 + x * 12 / w];
        }
        a.rows.push_back(r);
    }
    return a;
}
}  // namespace

// CreateDesktop calls this after setting hInst and before it registers the window class, which
// loads the icon "OXL" and names the menu "OXL".
void RegisterResources()
{
    const HINSTANCE hInst = Desk().hInst;
    // The menu and the pictures live for the whole run.
    static const std::vector<MENUITEMTEMPLATE> menu = OxlMenu();
    AddMenuResource(hInst, "OXL", menu.data(), (int)menu.size());
    AddDialogResource(hInst, "ABOUT", &AboutDialog);
    AddDialogResource(hInst, "INFO", &InfoDialog);
    AddDialogResource(hInst, "USER_FILE", &UserFileDialog);
    RegisterGeomResources(hInst);
    RegisterFrameResources(hInst);
    // Static and built once, so a further call registers the same data again. Make is called on
    // these objects and not inside the functions that draw them, as its pointers must refer to the
    // lasting copies.
    static ART oxl = OxlIcon(), glyph = GlyphIcon(), cross = CrosshairCursor(), about = AboutBitmap(160, 96);
    AddIconArt(hInst, "OXL", oxl.Make(32, 32));
    AddIconArt(hInst, "GLYPH", glyph.Make(32, 32));
    // The last two arguments are the hot spot, the point where the two arms would cross.
    AddCursorArt(hInst, "CROSSHAIR", cross.Make(32, 32, 15, 15));
    // The size repeats the one given to AboutBitmap above; change both together, or the rows won't
    // fit the stated width and height.
    AddBitmapArt(hInst, MAKEINTRESOURCE(IDB_ABOUT), about.Make(160, 96));
    // The tool modules' dialogs, menus and icons.
    for (size_t t = 0; t < ToolCount; ++t)
        if (Tools[t].registerResources) Tools[t].registerResources(hInst);
}
