/*
 * Turns the face name in a font description into the face that text is drawn with, and keeps the
 * descriptions behind font handles. Names are lowered and looked up among the faces registered at
 * run time first, then in the fixed table. When both miss, chooseFace falls back by pitch and
 * family, while findFace reports nothing. The registered faces live in one shared map, and each
 * registration or successful removal moves a counter that catalogGeneration hands out.
 */
#include "platform/draw/QWdrawFont.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/draw/QWdrawInternal.h"
#include "platform/draw/QWdrawRealFont.h"
#include "system/QWsysLifetime.h"

namespace qwdraw {

using namespace detail;

namespace {

const CatalogFace kFaces[] = {
    {"Times New Roman", "Liberation Serif",
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"},
     kVariablePitch | kFamilyRoman},
    {"Arial", "Liberation Sans",
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"},
     kVariablePitch | kFamilySwiss},
    {"Courier New", "Liberation Mono",
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"},
     kFixedPitch | kFamilyModern},
    {"Liberation Serif", "Liberation Serif",
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"},
     kVariablePitch | kFamilyRoman},
    {"Liberation Sans", "Liberation Sans",
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"},
     kVariablePitch | kFamilySwiss},
    {"Liberation Mono", "Liberation Mono",
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"},
     kFixedPitch | kFamilyModern},
};
// Positions in kFaces that the fallback in chooseFace uses; the first three rows must keep this
// order.
constexpr int kTimes = 0, kArial = 1, kCourier = 2;

// Only ASCII letters change, whatever the locale; bytes above 127 still compare exactly.
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct SyntheticEntry {
    std::string name;
    SyntheticFace face;
};

// Keyed by the lowered name, with the registered spelling kept in the entry. Map nodes do not
// move, so a face pointer from chooseFace lasts until that entry is erased, though registering the
// name again changes what it points to.
std::map<std::string, SyntheticEntry>& synthetics() {
    static auto& m = qwsys::makeForProcess<std::map<std::string, SyntheticEntry>>();
    return m;
}

unsigned generation = 0;

const CatalogFace* catalogFace(std::string_view name) {
    std::string key = lowered(name);
    for (const CatalogFace& f : kFaces)
        if (lowered(f.name) == key) return &f;
    return nullptr;
}

// The bound of 32 keeps the read inside the field when no zero ends the name. The view points into
// lf and must not outlive it.
std::string_view faceOf(const LogFont& lf) { return std::string_view(lf.faceName, strnlen(lf.faceName, 32)); }

}  // namespace

namespace detail {

// Exactly one of the result and *syntheticOut is non-null on return; *nameOut is set either way. A
// registered face hides a table row of the same name because it is looked up first.
const CatalogFace* chooseFace(const LogFont& lf, const SyntheticFace** syntheticOut, std::string* nameOut) {
    *syntheticOut = nullptr;
    std::string_view face = faceOf(lf);
    auto it = synthetics().find(lowered(face));
    if (it != synthetics().end()) {
        *syntheticOut = &it->second.face;
        *nameOut = it->second.name;
        return nullptr;
    }
    const CatalogFace* f = catalogFace(face);
    if (!f) {
        // For an unknown name, 0x31 (fixed, modern) gives Courier New, 0x12 (variable, roman)
        // Times New Roman, and 0 Arial.
        int pitch = lf.pitchAndFamily & 0x3;
        int family = lf.pitchAndFamily & 0xF0;
        if (pitch == kFixedPitch || family == kFamilyModern)
            f = &kFaces[kCourier];
        else if (family == kFamilyRoman || family == kFamilyScript)
            f = &kFaces[kTimes];
        else
            f = &kFaces[kArial];
    }
    *nameOut = f->name;
    return f;
}

unsigned catalogGeneration() { return generation; }

}  // namespace detail

// The field is cleared before the copy, so face must not point into lf.faceName.
void setFaceName(LogFont& lf, std::string_view face) {
    std::memset(lf.faceName, 0, sizeof lf.faceName);
    std::memcpy(lf.faceName, face.data(), std::min<size_t>(face.size(), sizeof lf.faceName - 1));
}

unsigned codePageOfCharset(uint8_t charSet) {
    switch (charSet) {
        case kShiftJisCharset: return 932;
        case kHangulCharset: return 949;
        case kGb2312Charset: return 936;
        case kChineseBig5Charset: return 950;
        default: return 1252;
    }
}

FontHandle createFont(const LogFont& lf) {
    FontObject o;
    o.logFont = lf;
    // Keep the key bytes after the name's terminator zero.
    size_t n = strnlen(o.logFont.faceName, sizeof o.logFont.faceName);
    // A name filling all 32 bytes gives n = 32; stepping back to 31 gives up its last byte for the
    // terminator.
    if (n >= sizeof o.logFont.faceName) n = sizeof o.logFont.faceName - 1;
    std::memset(o.logFont.faceName + n, 0, sizeof o.logFont.faceName - n);
    return table<FontTag>().add(o);
}

// A null out only asks whether the handle exists.
bool getLogFont(FontHandle h, LogFont* out) {
    const FontObject* o = lookup(h);
    if (!o) return false;
    if (out) *out = o->logFont;
    return true;
}

LogFont displayLogFont() {
    LogFont lf;
    lf.height = 16;
    lf.weight = kWeightNormal;
    lf.charSet = kAnsiCharset;
    lf.pitchAndFamily = kVariablePitch | kFamilySwiss;
    setFaceName(lf, kDisplayFaceName);
    return lf;
}

// Made on the first call and shared afterwards. As a stock object it survives remove, which
// reports success without erasing it.
FontHandle systemFont() {
    static FontHandle h = table<FontTag>().add(FontObject{displayLogFont()}, true);
    return h;
}

std::optional<FaceInfo> findFace(std::string_view name) {
    auto it = synthetics().find(lowered(name));
    if (it != synthetics().end())
        return FaceInfo{it->second.name, kAnsiCharset, it->second.face.pitchAndFamily};
    if (const CatalogFace* f = catalogFace(name)) return FaceInfo{f->name, kAnsiCharset, f->pitchAndFamily};
    return std::nullopt;
}

bool faceExists(std::string_view name) { return findFace(name).has_value(); }

std::vector<FaceInfo> installedFaces() {
    std::vector<FaceInfo> out;
    for (const CatalogFace& f : kFaces) out.push_back(FaceInfo{f.name, kAnsiCharset, f.pitchAndFamily});
    for (auto& [key, e] : synthetics()) out.push_back(FaceInfo{e.name, kAnsiCharset, e.face.pitchAndFamily});
    return out;
}

std::string resolvedFaceName(const LogFont& lf) {
    const SyntheticFace* s = nullptr;
    std::string name;
    chooseFace(lf, &s, &name);
    return name;
}

void registerSyntheticFace(std::string_view name, const SyntheticFace& face) {
    SyntheticFace f = face;
    // Measures are divided by unitsPerEm, so it must be positive.
    if (f.unitsPerEm <= 0) f.unitsPerEm = 1;
    synthetics()[lowered(name)] = SyntheticEntry{std::string(name.substr(0, 31)), f};
    ++generation;
}

void unregisterSyntheticFace(std::string_view name) {
    // Removing an unknown name leaves the counter alone.
    if (synthetics().erase(lowered(name))) ++generation;
}

}  // namespace qwdraw
