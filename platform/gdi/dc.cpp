// dc.cpp: device contexts, GDI objects (pens, brushes, fonts, palettes,
// bitmaps), stock objects, system colours, colour conversion and the mapping
// modes, with the resource checks the tests rely on.
//
// Sections:
//   System colours and stock objects
//   Colours
//   Device contexts
//   Objects
//   Attributes
//   Mapping modes
//   Checks
#include "platform/gdi/paint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The live objects, for checking handles: an open-addressed set of pointers,
// since programs make and delete pens and brushes by the hundred thousand
// (a node per object would cost an allocation each time).
class ObjectSet {
public:
    // Decides whether a handle is live by comparing pointer values only, so any value may be
    // passed in. The tombstone value is refused up front, as it would otherwise match an erased
    // slot. The probe ends because Insert keeps at least half of the slots null.
    bool Contains(GdiObject* o) const
    {
        if (slots_.empty() || !o || o == Tomb()) return false;
        for (size_t i = Home(o);; i = (i + 1) & mask_) {
            if (slots_[i] == o) return true;
            if (!slots_[i]) return false;
        }
    }
    // Only objects not in the set yet.
    void Insert(GdiObject* o)
    {
        // Tombstones count towards the half-full limit, since a probe has to walk over them too.
        // The first insertion finds no slots and allocates the table.
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Home(o);
        // Stops at the first free or erased slot, so a copy of o further along the chain would go
        // unnoticed; this is why callers must not insert twice.
        for (; slots_[i] && slots_[i] != Tomb(); i = (i + 1) & mask_)
            if (slots_[i] == o) return;
        // A reused tombstone is already part of used_, so only a null slot raises it.
        if (!slots_[i]) ++used_;
        slots_[i] = o;
        ++count_;
    }
    void Erase(GdiObject* o)
    {
        if (slots_.empty()) return;
        for (size_t i = Home(o);; i = (i + 1) & mask_) {
            if (!slots_[i]) return;
            if (slots_[i] == o) {
                // The slot is marked, not nulled: a null would cut the probe chain and make
                // objects stored beyond it look dead. used_ stays as it is until the next rebuild.
                slots_[i] = Tomb();
                --count_;
                return;
            }
        }
    }
    // The callback may delete the objects, as only pointer values are looked at here, but it must
    // not insert: a rebuild would replace the array being walked.
    template <class F>
    void ForEach(F f) const
    {
        for (GdiObject* o : slots_)
            if (o && o != Tomb()) f(o);
    }
    size_t Count() const { return count_; }
    void Clear()
    {
        slots_.clear();
        mask_ = 0;
        used_ = count_ = 0;
    }

private:
    // An address that is suitably aligned yet far too low for a real object, so it cannot clash
    // with a stored pointer.
    static GdiObject* Tomb() { return reinterpret_cast<GdiObject*>(alignof(GdiObject)); }
    // The multiplication spreads the address over the upper bits, which the shift then brings
    // down; the low bits of a pointer hardly vary because of alignment. The mask works only while
    // the table size is a power of two.
    size_t Home(GdiObject* o) const { return (size_t)(((uint64_t)(uintptr_t)o * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }
    // Rebuilt without tombstones; doubled when the live objects fill a quarter.
    void Grow()
    {
        // Take 64 slots with 32 used. If 10 objects live, 11 * 4 = 44 fits and the size stays,
        // with the tombstones gone. If all 32 live, 33 * 4 = 132 exceeds 64 and 128, so the table
        // goes to 256. It never shrinks here.
        size_t size = std::max<size_t>(64, slots_.size());
        while ((count_ + 1) * 4 > size) size *= 2;
        std::vector<GdiObject*> old;
        old.swap(slots_);
        slots_.assign(size, nullptr);
        // Must be set before the objects go back in, since Home depends on it. At most a quarter
        // of the new table fills, so these insertions do not start another rebuild.
        mask_ = size - 1;
        used_ = count_ = 0;
        for (GdiObject* o : old)
            if (o && o != Tomb()) Insert(o);
    }
    std::vector<GdiObject*> slots_;
    size_t mask_ = 0, used_ = 0, count_ = 0;  // used_ counts tombstones too
};

// Membership here is what makes a handle valid: Track adds an object, DeleteObject takes it out,
// and O() refuses what is not in it.
ObjectSet liveObjects;

// Deleted pens and brushes, kept for the next ones made.
std::vector<Pen*> freePens;
std::vector<Brush*> freeBrushes;
// Indexed by the stock object constants. Slot 0 also tells whether the module is set up: it is
// null before GdiInitialize and after GdiShutdown, and the create functions test it.
GdiObject* stock[17] = {};
// One brush per system colour, reachable by pointer or by the small number colour + 1, which O()
// translates.
Brush* sysBrushes[COLOR_MAX + 1] = {};

// A period look: the gray 3-D scheme with a navy active caption.
COLORREF sysColors[COLOR_MAX + 1] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};

// The 20 colours of the default palette (the static colours).
const PALETTEENTRY defaultPalette[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

Bitmap* defaultBitmap = nullptr;  // the 1 x 1 bitmap of a fresh memory DC

// Registers an object and returns it with its own type. An object that skips this step is rejected
// by every function that takes a handle.
template <class T>
T* Track(T* object)
{
    liveObjects.Insert(object);
    return object;
}

// Takes a pen from the free list when there is one. The recycled pen is reset to a fresh value
// first, so no count or flag of its earlier life survives.
Pen* MakePen(int style, COLORREF color, bool isStock)
{
    Pen* p;
    if (freePens.empty())
        p = new Pen;
    else {
        p = freePens.back();
        freePens.pop_back();
        *p = Pen();
    }
    p->log.lopnStyle = (UINT)style;
    // Pens have width 1 whatever was asked for: CreatePen does not pass its width on.
    p->log.lopnWidth = POINT{1, 0};
    p->log.lopnColor = color;
    p->stock = isStock;
    return Track(p);
}

// Works like MakePen, with a free list of its own. DeleteObject fills that list and GdiShutdown
// empties it.
Brush* MakeBrush(UINT style, COLORREF color, bool isStock)
{
    Brush* b;
    if (freeBrushes.empty())
        b = new Brush;
    else {
        b = freeBrushes.back();
        freeBrushes.pop_back();
        *b = Brush();
    }
    b->log.lbStyle = style;
    b->log.lbColor = color;
    b->stock = isStock;
    return Track(b);
}

}  // namespace

void AddFault(const std::string& fault)
{
    // The cap keeps a mistake repeated on every paint from growing the list without end; later
    // faults are dropped.
    if (g.faults.size() < 1000) g.faults.push_back(fault);
}

// Turns a handle into an object, or null if it is not live. The numbers 1 to COLOR_MAX + 1 stand
// for system colour brushes: COLOR_WINDOW + 1 is 6 and gives sysBrushes[5]. Other values are only
// compared with the live set before anyone dereferences them.
GdiObject* O(HGDIOBJ object)
{
    UINT_PTR v = (UINT_PTR)object;
    if (v >= 1 && v <= COLOR_MAX + 1) return sysBrushes[v - 1];
    auto* o = (GdiObject*)object;
    return liveObjects.Contains(o) ? o : nullptr;
}

// ---- System colours and stock objects
COLORREF GetSysColor(int index) { return index >= 0 && index <= COLOR_MAX ? sysColors[index] : 0; }

// Returns the brush's pointer, not its small number; O() accepts both forms.
HBRUSH GetSysColorBrush(int index) { return index >= 0 && index <= COLOR_MAX ? (HBRUSH)sysBrushes[index] : nullptr; }

HGDIOBJ GetStockObject(int index)
{
    // A slot that GdiInitialize does not fill gives null, as does every slot before it has run.
    if (index < 0 || index > 16) return nullptr;
    return stock[index];
}

Font* StockFont(int index);  // text.cpp

void GdiInitialize(void)
{
    // A second call does nothing. This has to run before the first device context is made, since
    // NewDC selects from these objects.
    if (stock[0]) return;
    stock[WHITE_BRUSH] = MakeBrush(BS_SOLID, RGB(255, 255, 255), true);
    stock[LTGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(192, 192, 192), true);
    stock[GRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(128, 128, 128), true);
    stock[DKGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(64, 64, 64), true);
    stock[BLACK_BRUSH] = MakeBrush(BS_SOLID, RGB(0, 0, 0), true);
    stock[NULL_BRUSH] = MakeBrush(BS_NULL, 0, true);
    stock[WHITE_PEN] = MakePen(PS_SOLID, RGB(255, 255, 255), true);
    stock[BLACK_PEN] = MakePen(PS_SOLID, RGB(0, 0, 0), true);
    stock[NULL_PEN] = MakePen(PS_NULL, 0, true);
    for (int i :
         {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT}) {
        Font* f = StockFont(i);
        // The stock flag is what makes DeleteObject refuse the font and keeps ResetDCObjects from
        // reporting it as left selected.
        f->stock = true;
        stock[i] = Track(f);
    }
    auto* pal = new Palette;
    pal->entries.assign(defaultPalette, defaultPalette + 20);
    pal->stock = true;
    stock[DEFAULT_PALETTE] = Track(pal);
    for (int i = 0; i <= COLOR_MAX; ++i) {
        sysBrushes[i] = MakeBrush(BS_SOLID, sysColors[i], true);
        // Remembering the colour's index lets SelectObject hand the brush back as the number a
        // caller may have used for it.
        sysBrushes[i]->sysColor = i;
    }
    defaultBitmap = new Bitmap;
    defaultBitmap->width = defaultBitmap->height = 1;
    defaultBitmap->pixels.assign(1, 0);
    defaultBitmap->stock = true;
    // Tracked like the rest, so GdiShutdown frees it along with the live objects.
    Track(defaultBitmap);
}

void ResetSystemPalette(void);

// The order matters: device contexts go first, because releasing one still reads and updates the
// objects selected in it. The free lists are deleted separately, as their pens and brushes have
// left the live set. Clearing the stock table last allows a later GdiInitialize to start afresh.
void GdiShutdown(void)
{
    ResetSystemPalette();
    // Walks a copy, because FreeDC removes each context from g.liveDCs.
    for (DC* dc : std::vector<DC*>(g.liveDCs)) FreeDC(dc);
    liveObjects.ForEach([](GdiObject* o) { delete o; });
    liveObjects.Clear();
    for (Pen* p : freePens) delete p;
    for (Brush* b : freeBrushes) delete b;
    freePens.clear();
    freeBrushes.clear();
    std::fill(std::begin(stock), std::end(stock), nullptr);
    std::fill(std::begin(sysBrushes), std::end(sysBrushes), nullptr);
    defaultBitmap = nullptr;
    TextShutdown();
}

// ---- Colours
uint32_t ColorToPixel(COLORREF c, const Palette* pal)
{
    // Before GdiInitialize the default palette is null too, which is why the palette forms below
    // test pal again and otherwise fall through to plain RGB.
    if (!pal) pal = (const Palette*)stock[DEFAULT_PALETTE];
    // The top byte selects the form: 0 is plain RGB, 1 a palette index, 2 the nearest palette
    // colour. PALETTEINDEX(7) is 0x01000007 and gives 192, 192, 192 with the default palette.
    BYTE kind = (BYTE)(c >> 24);
    if (kind == 0x01 && pal) {
        // Palette index form: the entry of the selected palette.
        size_t i = c & 0xFFFF;
        // An index past the end uses the first entry instead of failing.
        if (i >= pal->entries.size()) i = 0;
        const PALETTEENTRY& e = pal->entries[i];
        return PixelFromRGB(e.peRed, e.peGreen, e.peBlue);
    }
    if (kind == 0x02 && pal && !pal->entries.empty()) {
        // Palette RGB form: the nearest entry of the selected palette.
        UINT i = GetNearestPaletteIndex((HPALETTE)pal, c & 0xFFFFFF);
        const PALETTEENTRY& e = pal->entries[i];
        return PixelFromRGB(e.peRed, e.peGreen, e.peBlue);
    }
    return PixelFromRGB(GetRValue(c), GetGValue(c), GetBValue(c));
}

// ---- Device contexts
Surface DC::surface() const
{
    Surface s;
    // A memory context draws into its selected bitmap, any other straight into the screen's
    // framebuffer. If the bitmap is missing or empty, the default surface is returned, so callers
    // test bits first. The stride counts pixels, not bytes.
    if (kind == MemoryDC) {
        Bitmap* b = bitmap;
        if (b && !b->pixels.empty()) {
            s.bits = b->pixels.data();
            s.width = b->width;
            s.height = b->height;
            s.stride = b->width;
        }
        return s;
    }
    s.bits = g.framebuffer.data();
    s.width = g.screenW;
    s.height = g.screenH;
    s.stride = g.screenW;
    return s;
}

// Keeps each object's count of the places that hold it, which DeleteObject relies on to refuse
// objects in use. Selecting the object already in the slot takes one off and adds one, so the
// count comes out unchanged.
static void Select(GdiObject*& slot, GdiObject* o)
{
    if (slot) --slot->selected;
    slot = o;
    if (o) ++o->selected;
}

DC* NewDC(DC::Kind kind, Window* w)
{
    auto* dc = new DC;
    dc->kind = kind;
    dc->window = w;
    // Drawing beneath a saved-under window makes its saved pixels stale.
    if (w && kind != DC::MemoryDC && !g.saves.empty()) SaveUnderSpoil(w->rect, w);
    // The origin is the window's corner on the screen: the outer rectangle for a WindowDC, the
    // client area otherwise. Drawing adds it to device coordinates to reach the framebuffer.
    if (w && w != g.root && kind != DC::MemoryDC) {
        RECT origin = (kind == DC::WindowDC) ? w->rect : ClientRectScreen(w);
        dc->originX = origin.left;
        dc->originY = origin.top;
    }
    // Select needs a reference to a base pointer, and a Pen* member cannot bind to one, so each
    // selection passes through this local and is cast back.
    GdiObject* slot = nullptr;
    Select(slot, stock[BLACK_PEN]);
    dc->pen = (Pen*)slot;
    slot = nullptr;
    Select(slot, stock[WHITE_BRUSH]);
    dc->brush = (Brush*)slot;
    slot = nullptr;
    Select(slot, stock[SYSTEM_FONT]);
    dc->font = (Font*)slot;
    slot = nullptr;
    Select(slot, stock[DEFAULT_PALETTE]);
    dc->palette = (Palette*)slot;
    if (kind == DC::MemoryDC) {
        slot = nullptr;
        Select(slot, defaultBitmap);
        dc->bitmap = (Bitmap*)slot;
        // A fresh memory context can draw only on its 1 x 1 bitmap, until SelectObject puts in a
        // real one and widens the clip. For window contexts the clip is not set here.
        dc->clip = Region(RECT{0, 0, 1, 1});
    }
    g.liveDCs.push_back(dc);
    return dc;
}

// Validates a handle by searching the live list, without dereferencing it. Copies made by SaveDC
// are not in that list, so they can never serve as handles.
DC* D(HDC hdc)
{
    auto* dc = (DC*)hdc;
    if (!dc) return nullptr;
    return std::find(g.liveDCs.begin(), g.liveDCs.end(), dc) != g.liveDCs.end() ? dc : nullptr;
}

static const char* TypeName(GdiType t)
{
    switch (t) {
    case GdiType::Pen:
        return "pen";
    case GdiType::Brush:
        return "brush";
    case GdiType::Font:
        return "font";
    case GdiType::Palette:
        return "palette";
    case GdiType::Bitmap:
        return "bitmap";
    }
    return "object";
}

// Reports every created object that is still selected, then takes this context off each object's
// count. Afterwards the context has no objects at all, so it is fit only for deletion or for a new
// set of selections.
void ResetDCObjects(DC* dc)
{
    GdiObject* slots[5] = {dc->pen, dc->brush, dc->font, dc->palette, dc->bitmap};
    for (GdiObject* o : slots)
        if (o && !o->stock) {
            char text[120];
            std::snprintf(text, sizeof text, "a device context was released with a created %s still selected",
                          TypeName(o->type));
            AddFault(text);
        }
    GdiObject* s;
    s = dc->pen;
    // Clears only the local pointer and lowers the count, so the member has to be nulled by hand
    // after it.
    Select(s, nullptr);
    dc->pen = nullptr;
    s = dc->brush;
    Select(s, nullptr);
    dc->brush = nullptr;
    s = dc->font;
    Select(s, nullptr);
    dc->font = nullptr;
    s = dc->palette;
    Select(s, nullptr);
    dc->palette = nullptr;
    s = dc->bitmap;
    Select(s, nullptr);
    dc->bitmap = nullptr;
}

void FreeDC(DC* dc)
{
    if (!dc) return;
    for (DC* saved : dc->saved) delete saved;
    dc->saved.clear();
    // Must come before the delete: it lowers the counts of the selected objects, which could
    // otherwise never be deleted through DeleteObject.
    ResetDCObjects(dc);
    g.liveDCs.erase(std::remove(g.liveDCs.begin(), g.liveDCs.end(), dc), g.liveDCs.end());
    delete dc;
}

HDC CreateCompatibleDC(HDC)
{
    // Without the stock objects there would be nothing to select into the new context.
    if (!stock[0]) return nullptr;
    return H(NewDC(DC::MemoryDC, nullptr));
}

BOOL DeleteDC(HDC hdc)
{
    DC* dc = D(hdc);
    if (!dc) return FALSE;
    // The misuse is recorded for PlatformTakeFaults, but the context is still freed and the call
    // succeeds.
    if (dc->kind != DC::MemoryDC) AddFault("DeleteDC on a window's device context (use ReleaseDC)");
    FreeDC(dc);
    return TRUE;
}

// Pushes a copy of the whole state and returns its level, counted from 1, for RestoreDC.
int SaveDC(HDC hdc)
{
    DC* dc = D(hdc);
    if (!dc) return 0;
    auto* copy = new DC(*dc);
    // The list of saved states belongs to the live context alone; the copy must not hold the same
    // pointers.
    copy->saved.clear();
    for (GdiObject* o : {(GdiObject*)copy->pen, (GdiObject*)copy->brush, (GdiObject*)copy->font,
                         (GdiObject*)copy->palette, (GdiObject*)copy->bitmap})
        if (o) ++o->selected;
    dc->saved.push_back(copy);
    return (int)dc->saved.size();
}

BOOL RestoreDC(HDC hdc, int saved)
{
    DC* dc = D(hdc);
    if (!dc || dc->saved.empty()) return FALSE;
    // Negative levels count back from the newest: with three saved states, -1 becomes 3 and -3
    // becomes 1.
    if (saved < 0) saved = (int)dc->saved.size() + 1 + saved;
    if (saved < 1 || saved > (int)dc->saved.size()) return FALSE;
    DC* s = dc->saved[saved - 1];
    // Only the levels below the restored one survive, so a level can be restored once.
    std::vector<DC*> keep(dc->saved.begin(), dc->saved.begin() + saved - 1);
    // Newer levels are thrown away, and each one's hold on its objects has to be released before
    // its copy is deleted.
    for (size_t i = saved; i < dc->saved.size(); ++i) {
        DC* extra = dc->saved[i];
        extra->saved.clear();
        for (GdiObject* o : {(GdiObject*)extra->pen, (GdiObject*)extra->brush, (GdiObject*)extra->font,
                             (GdiObject*)extra->palette, (GdiObject*)extra->bitmap})
            if (o) --o->selected;
        delete extra;
    }
    // Releases what the context holds now. The holds of the saved copy pass to the context with
    // the assignment below, so nothing is counted up again.
    for (GdiObject* o : {(GdiObject*)dc->pen, (GdiObject*)dc->brush, (GdiObject*)dc->font, (GdiObject*)dc->palette,
                         (GdiObject*)dc->bitmap})
        if (o) --o->selected;
    Region clip = dc->clip;
    *dc = *s;
    dc->clip = clip;
    // The assignment replaced the list with the copy's empty one, so the remaining older levels
    // are put back.
    dc->saved = keep;
    delete s;
    return TRUE;
}

// ---- Objects
HPEN CreatePen(int style, int, COLORREF color)
{
    // Refuses to make objects before GdiInitialize or after GdiShutdown. The unnamed width
    // parameter is not used.
    if (!stock[0]) return nullptr;
    return (HPEN)MakePen(style, color, false);
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen((int)pen->lopnStyle, pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    if (!stock[0]) return nullptr;
    return (HBRUSH)MakeBrush(BS_SOLID, color, false);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush || !stock[0]) return nullptr;
    // Every style other than BS_NULL becomes a solid brush of lbColor, so hatches and patterns are
    // drawn as plain colour.
    return (HBRUSH)MakeBrush(brush->lbStyle == BS_NULL ? BS_NULL : BS_SOLID, brush->lbColor, false);
}

// Finds the slot by the object's type, moves the use counts through Select and returns the
// previous object, which callers keep in order to put it back. An invalid handle leaves the
// context untouched and gives null.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    DC* dc = D(hdc);
    GdiObject* o = O(object);
    if (!dc || !o) return nullptr;
    GdiObject* old = nullptr;
    GdiObject* slot;
    switch (o->type) {
    case GdiType::Pen:
        slot = dc->pen;
        old = slot;
        Select(slot, o);
        dc->pen = (Pen*)o;
        break;
    case GdiType::Brush:
        slot = dc->brush;
        old = slot;
        Select(slot, o);
        dc->brush = (Brush*)o;
        break;
    case GdiType::Font:
        slot = dc->font;
        old = slot;
        Select(slot, o);
        dc->font = (Font*)o;
        break;
    case GdiType::Palette:
        slot = dc->palette;
        old = slot;
        Select(slot, o);
        dc->palette = (Palette*)o;
        break;
    case GdiType::Bitmap:
        // Window contexts draw on the screen, so they cannot take a bitmap.
        if (dc->kind != DC::MemoryDC) return nullptr;
        if (o->selected && dc->bitmap != o) return nullptr;  // a bitmap sits in one DC at a time
        slot = dc->bitmap;
        old = slot;
        Select(slot, o);
        dc->bitmap = (Bitmap*)o;
        // The clip becomes the whole new bitmap, which drops any earlier IntersectClipRect;
        // clipping has to be set after the bitmap is selected.
        dc->clip = Region(RECT{0, 0, dc->bitmap->width, dc->bitmap->height});
        break;
    }
    // A system-colour brush comes back as the number it was selected by.
    if (old && old->type == GdiType::Brush && ((Brush*)old)->sysColor >= 0)
        return (HGDIOBJ)(UINT_PTR)(((Brush*)old)->sysColor + 1);
    return old;
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* o = O(object);
    if (!o || o->stock) return FALSE;
    // An object still held by a context or a saved state is kept, since deleting it would leave
    // that holder with a dangling pointer. The refusal is recorded as a fault.
    if (o->selected) {
        AddFault(std::string("a ") + TypeName(o->type) + " was deleted while selected into a device context");
        return FALSE;
    }
    // Done before the object goes to a free list, so the old handle is refused from here on, until
    // MakePen or MakeBrush gives the same address out again.
    liveObjects.Erase(o);
    // At most 64 pens and 64 brushes wait for reuse; beyond that they are really freed.
    if (o->type == GdiType::Pen && freePens.size() < 64)
        freePens.push_back((Pen*)o);
    else if (o->type == GdiType::Brush && freeBrushes.size() < 64)
        freeBrushes.push_back((Brush*)o);
    else
        delete o;
    return TRUE;
}

BOOL UnrealizeObject(HGDIOBJ object) { return O(object) != nullptr; }

// Returns the size of the object's description whether or not it was copied, so a null buffer
// serves to ask for it. A buffer that is too small is left untouched rather than partly filled.
int GetObject(HGDIOBJ object, int size, void* buffer)
{
    GdiObject* o = O(object);
    if (!o) return 0;
    switch (o->type) {
    case GdiType::Pen:
        if (buffer && size >= (int)sizeof(LOGPEN)) std::memcpy(buffer, &((Pen*)o)->log, sizeof(LOGPEN));
        return sizeof(LOGPEN);
    case GdiType::Brush:
        if (buffer && size >= (int)sizeof(LOGBRUSH)) std::memcpy(buffer, &((Brush*)o)->log, sizeof(LOGBRUSH));
        return sizeof(LOGBRUSH);
    case GdiType::Font:
        if (buffer && size >= (int)sizeof(LOGFONT)) std::memcpy(buffer, &((Font*)o)->log, sizeof(LOGFONT));
        return sizeof(LOGFONT);
    case GdiType::Palette:
        // For a palette the description is only its number of entries, in 16 bits.
        if (buffer && size >= 2) *(WORD*)buffer = (WORD)((Palette*)o)->entries.size();
        return 2;
    case GdiType::Bitmap: {
        auto* b = (Bitmap*)o;
        BITMAP bm{};
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        // Describes the pixels as they are stored, 4 bytes each without row padding, whatever
        // depth CreateBitmap was given.
        bm.bmWidthBytes = b->width * 4;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 32;
        if (buffer && size >= (int)sizeof(BITMAP)) std::memcpy(buffer, &bm, sizeof(BITMAP));
        return sizeof(BITMAP);
    }
    }
    return 0;
}

Bitmap* NewBitmap(int width, int height)
{
    auto* b = new Bitmap;
    // Sizes below 1 are raised to 1, so the pixel array is never empty and DC::surface always
    // finds bits to draw on. The pixels start at 0.
    b->width = std::max(1, width);
    b->height = std::max(1, height);
    b->pixels.assign((size_t)b->width * b->height, 0);
    return Track(b);
}

Palette* NewPalette(void) { return Track(new Palette); }
// For objects allocated elsewhere. The set takes over their lifetime: DeleteObject or GdiShutdown
// will delete them, so the object must come from new and be passed in once.
void TrackObject(GdiObject* object) { Track(object); }

// ---- Attributes
// The attribute setters: the old value, or failed where hdc is no DC.
template <typename T>
static T SetAttribute(HDC hdc, T DC::*field, T value, T failed = 0)
{
    DC* dc = D(hdc);
    if (!dc) return failed;
    T old = dc->*field;
    dc->*field = value;
    return old;
}

// The failure value has its top bit set, because a result of 0 would look like an old colour of
// black.
COLORREF SetBkColor(HDC hdc, COLORREF color) { return SetAttribute(hdc, &DC::bkColor, color, 0x80000000u); }
COLORREF GetBkColor(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? dc->bkColor : 0;
}
COLORREF SetTextColor(HDC hdc, COLORREF color) { return SetAttribute(hdc, &DC::textColor, color, 0x80000000u); }
COLORREF GetTextColor(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? dc->textColor : 0;
}
int SetBkMode(HDC hdc, int mode)
{
    // An unknown mode returns 0 and changes nothing, so the context only ever receives one of the
    // two valid modes from here.
    if (mode != OPAQUE && mode != TRANSPARENT) return 0;
    return SetAttribute(hdc, &DC::bkMode, mode);
}
int GetBkMode(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? dc->bkMode : 0;
}
int SetROP2(HDC hdc, int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return SetAttribute(hdc, &DC::rop2, mode);
}
int GetROP2(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? dc->rop2 : 0;
}
// The mode is stored and can be read back, but StretchInto samples the nearest neighbour whatever
// is set.
int SetStretchBltMode(HDC hdc, int mode) { return SetAttribute(hdc, &DC::stretchMode, mode); }
int GetStretchBltMode(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? dc->stretchMode : 0;
}
int SetPolyFillMode(HDC hdc, int mode) { return SetAttribute(hdc, &DC::polyFill, mode); }
UINT SetTextAlign(HDC hdc, UINT align) { return SetAttribute(hdc, &DC::textAlign, align); }
UINT GetTextAlign(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? dc->textAlign : 0;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DC* dc = D(hdc);
    if (!dc) return 0;
    POINT p[2] = {{left, top}, {right, bottom}};
    LPtoDP(hdc, p, 2);
    // LPtoDP gives coordinates relative to the context, and adding the origin makes them surface
    // coordinates, in which the clip is kept. The corners are sorted because an axis may be
    // flipped: in MM_LOMETRIC, y from 0 to 254 maps to 0 and -96.
    RECT r{std::min(p[0].x, p[1].x) + dc->originX, std::min(p[0].y, p[1].y) + dc->originY,
           std::max(p[0].x, p[1].x) + dc->originX, std::max(p[0].y, p[1].y) + dc->originY};
    dc->clip.Intersect(r);
    // The result is the region kind: 1 for empty, 2 for a single rectangle, 3 for several.
    return dc->clip.Empty() ? 1 : (dc->clip.rects.size() == 1 ? 2 : 3);
}

int GetClipBox(HDC hdc, RECT* rect)
{
    DC* dc = D(hdc);
    if (!dc || !rect) return 0;
    RECT b = dc->clip.Bounds();
    // Undoes the steps of IntersectClipRect in reverse: surface to device coordinates first, then
    // to logical ones. In modes with y upwards the returned top is therefore larger than the
    // bottom.
    OffsetRect(&b, -dc->originX, -dc->originY);
    POINT p[2] = {{b.left, b.top}, {b.right, b.bottom}};
    DPtoLP(hdc, p, 2);
    *rect = RECT{p[0].x, p[0].y, p[1].x, p[1].y};
    // The box is one rectangle even when the clip has several, so 3 is not returned here.
    return dc->clip.Empty() ? 1 : 2;
}

// ---- Mapping modes
// MulDiv: a*b/c rounded half away from zero, as the mapping modes scale.
static int MulDivRound(int a, int b, int c)
{
    if (c == 0) return 0;
    int64_t p = (int64_t)a * b;
    int64_t q = p / c, r = p % c;
    // Division truncates towards zero, so the remainder decides the rounding. For 5 * 96 / 254, q
    // is 1 and r is 226; 452 >= 254 makes it 2, and -5 gives -2. The direction comes from the
    // operands' signs because q itself may be 0.
    if (2 * std::abs(r) >= std::abs((int64_t)c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
    return (int)q;
}

static void FixIsotropic(DC* dc)
{
    if (dc->mapMode != MM_ISOTROPIC || dc->winExt.x == 0 || dc->winExt.y == 0) return;
    // Equal scales on both axes: the smaller one wins, signs stay.
    int64_t ax = std::abs((int64_t)dc->vpExt.x) * std::abs((int64_t)dc->winExt.y);
    // The scales |vp / win| of the two axes are compared by cross multiplication, which avoids
    // fractions. With window 100, 100 and viewport 200, -50, ax is 20000 and ay 5000, so x is
    // reduced and the viewport becomes 50, -50.
    int64_t ay = std::abs((int64_t)dc->vpExt.y) * std::abs((int64_t)dc->winExt.x);
    if (ax < ay) {
        int v = MulDivRound(std::abs(dc->vpExt.x), std::abs(dc->winExt.y), std::abs(dc->winExt.x));
        dc->vpExt.y = dc->vpExt.y < 0 ? -v : v;
    } else if (ay < ax) {
        int v = MulDivRound(std::abs(dc->vpExt.y), std::abs(dc->winExt.x), std::abs(dc->winExt.y));
        dc->vpExt.x = dc->vpExt.x < 0 ? -v : v;
    }
}

// Sets the extents that belong to the mode and returns the old mode; the origins are left alone.
// MM_ANISOTROPIC has no case, so it goes on with the extents of the previous mode until they are
// set.
int SetMapMode(HDC hdc, int mode)
{
    DC* dc = D(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    int old = dc->mapMode;
    dc->mapMode = mode;
    // The metric modes at 96 dots an inch, y upwards.
    switch (mode) {
    case MM_TEXT:
        dc->winExt = dc->vpExt = POINT{1, 1};
        break;
    case MM_LOMETRIC:
        // 254 tenths of a millimetre make an inch, which is 96 pixels. The negative viewport
        // extent turns the y axis upwards. The modes below follow the same pattern with their own
        // units per inch.
        dc->winExt = POINT{254, 254};
        dc->vpExt = POINT{96, -96};
        break;
    case MM_HIMETRIC:
        dc->winExt = POINT{2540, 2540};
        dc->vpExt = POINT{96, -96};
        break;
    case MM_LOENGLISH:
        dc->winExt = POINT{100, 100};
        dc->vpExt = POINT{96, -96};
        break;
    case MM_HIENGLISH:
        dc->winExt = POINT{1000, 1000};
        dc->vpExt = POINT{96, -96};
        break;
    case MM_TWIPS:
        dc->winExt = POINT{1440, 1440};
        dc->vpExt = POINT{96, -96};
        break;
    case MM_ISOTROPIC:
        // The extents of the previous mode stay and are only evened out.
        FixIsotropic(dc);
        break;
    }
    return old;
}

int GetMapMode(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? dc->mapMode : 0;
}

// Packs x into the low and y into the high 16 bits, as the old interface returns them: 1, -1
// becomes 0xFFFF0001. Coordinates beyond 16 bits lose their upper part.
static DWORD Pack(POINT p) { return (DWORD)MAKELONG(p.x, p.y); }

// An extent changes only in the scalable modes, and never to zero.
static DWORD SetExt(HDC hdc, POINT DC::*ext, int x, int y)
{
    DC* dc = D(hdc);
    if (!dc) return 0;
    // The old value is returned even when the mode forbids the change, so the result does not tell
    // whether the new extent was taken.
    DWORD old = Pack(dc->*ext);
    if ((dc->mapMode == MM_ISOTROPIC || dc->mapMode == MM_ANISOTROPIC) && x && y) {
        dc->*ext = POINT{x, y};
        // Runs after each change and may shrink the viewport extent at once. In MM_ISOTROPIC the
        // window extent should thus be set first; a viewport set earlier is fitted to the old
        // window extent.
        FixIsotropic(dc);
    }
    return old;
}

// Unlike the extents, the origins can be moved in every mapping mode, and zero is allowed.
static DWORD SetOrg(HDC hdc, POINT DC::*org, int x, int y)
{
    DC* dc = D(hdc);
    if (!dc) return 0;
    DWORD old = Pack(dc->*org);
    dc->*org = POINT{x, y};
    return old;
}

DWORD SetWindowExt(HDC hdc, int x, int y) { return SetExt(hdc, &DC::winExt, x, y); }
DWORD SetViewportExt(HDC hdc, int x, int y) { return SetExt(hdc, &DC::vpExt, x, y); }
DWORD SetWindowOrg(HDC hdc, int x, int y) { return SetOrg(hdc, &DC::winOrg, x, y); }
DWORD SetViewportOrg(HDC hdc, int x, int y) { return SetOrg(hdc, &DC::vpOrg, x, y); }

DWORD GetWindowExt(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? Pack(dc->winExt) : 0;
}
DWORD GetViewportExt(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? Pack(dc->vpExt) : 0;
}
DWORD GetWindowOrg(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? Pack(dc->winOrg) : 0;
}
DWORD GetViewportOrg(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? Pack(dc->vpOrg) : 0;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count)
{
    DC* dc = D(hdc);
    if (!dc || !points) return FALSE;
    for (int i = 0; i < count; ++i) {
        // Converts in place. In MM_LOMETRIC with window origin 10 and viewport origin 5, x = 264
        // gives 254 * 96 / 254 + 5 = 101. The window's screen position is not included.
        points[i].x = MulDivRound(points[i].x - dc->winOrg.x, dc->vpExt.x, dc->winExt.x) + dc->vpOrg.x;
        points[i].y = MulDivRound(points[i].y - dc->winOrg.y, dc->vpExt.y, dc->winExt.y) + dc->vpOrg.y;
    }
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count)
{
    DC* dc = D(hdc);
    if (!dc || !points) return FALSE;
    for (int i = 0; i < count; ++i) {
        // The same formula with the roles of window and viewport exchanged. Both directions round,
        // so a round trip need not return the same value: in MM_HIMETRIC, 10 becomes 0 and then
        // stays 0.
        points[i].x = MulDivRound(points[i].x - dc->vpOrg.x, dc->winExt.x, dc->vpExt.x) + dc->winOrg.x;
        points[i].y = MulDivRound(points[i].y - dc->vpOrg.y, dc->winExt.y, dc->vpExt.y) + dc->winOrg.y;
    }
    return TRUE;
}

// ---- Checks
void PlatformSetStrictChecks(BOOL strict) { g.strict = strict != 0; }

// Hands over the recorded faults, one to a line, and returns their number. The list is emptied
// even if the buffer is null or too short, so each fault is reported once.
int PlatformTakeFaults(char* buffer, int size)
{
    int n = (int)g.faults.size();
    std::string all;
    for (const std::string& f : g.faults) all += f + "\n";
    if (buffer && size > 0) {
        // One byte is kept for the terminating zero; text that does not fit is cut off.
        int k = std::min<int>((int)all.size(), size - 1);
        std::memcpy(buffer, all.data(), k);
        buffer[k] = 0;
    }
    g.faults.clear();
    return n;
}

// Stock objects, system colour brushes and the default bitmap are included, so a leak shows as a
// rise over an earlier count, not as a value above zero. Pens and brushes waiting for reuse are
// not counted.
int PlatformLiveGdiObjects(void) { return (int)liveObjects.Count(); }
