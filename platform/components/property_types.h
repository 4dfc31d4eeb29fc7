#pragma once

#include "platform/components/persistent.h"

namespace rangeconv {

/// The toolkit's enumerations, sets and named integers that published properties use,
/// each with its identifiers in ordinal order.
namespace types {

extern const EnumType Align;              // alNone ...
extern const EnumType Anchors;            // set of akLeft, akTop, akRight, akBottom
extern const EnumType Alignment;          // taLeftJustify, taRightJustify, taCenter
extern const EnumType LeftRight;          // taLeftJustify, taRightJustify
extern const EnumType BiDiMode;           // bdLeftToRight ...
extern const EnumType BorderIcons;        // set of biSystemMenu ...
extern const EnumType FormBorderStyle;    // bsNone, bsSingle, bsSizeable ...
extern const EnumType BorderStyle;        // bsNone, bsSingle
extern const EnumType DefaultMonitor;     // dmDesktop ...
extern const EnumType DragKind;           // dkDrag, dkDock
extern const EnumType DragMode;           // dmManual, dmAutomatic
extern const EnumType FormStyle;          // fsNormal ...
extern const EnumType Position;           // poDesigned ...
extern const EnumType PrintScale;         // poNone, poProportional, poPrintToFit
extern const EnumType WindowState;        // wsNormal, wsMinimized, wsMaximized
extern const EnumType HelpType;           // htKeyword, htContext
extern const EnumType FontPitch;          // fpDefault, fpVariable, fpFixed
extern const EnumType FontStyles;         // set of fsBold, fsItalic, fsUnderline, fsStrikeOut
extern const EnumType ScrollBarStyle;     // ssRegular, ssFlat, ssHotTrack
extern const EnumType ScrollStyle;        // ssNone, ssHorizontal, ssVertical, ssBoth
extern const EnumType TextLayout;         // tlTop, tlCenter, tlBottom
extern const EnumType EditCharCase;       // ecNormal, ecUpperCase, ecLowerCase
extern const EnumType BevelEdges;         // set of beLeft, beTop, beRight, beBottom
extern const EnumType BevelCut;           // bvNone, bvLowered, bvRaised, bvSpace
extern const EnumType BevelKind;          // bkNone, bkTile, bkSoft, bkFlat
extern const EnumType ImeMode;            // imDisable ...
extern const EnumType CheckBoxState;      // cbUnchecked, cbChecked, cbGrayed
extern const EnumType ButtonLayout;       // blGlyphLeft ...
extern const EnumType ColorDialogOptions; // set of cdFullOpen ...

extern const IdentMap Colors;   // clBlack ... and the system colours
extern const IdentMap Cursors;  // crDefault, crHandPoint ...
extern const IdentMap Charsets; // ANSI_CHARSET, DEFAULT_CHARSET ...

/// Ordinals of the members used in code.
enum : std::int64_t {
    alNone = 0,
    bdLeftToRight = 0,
    bdRightToLeft = 1,
    bsNone = 0,
    bsSingle = 1,
    bsSizeable = 2,
    dmActiveForm = 3,
    fsNormal = 0,
    fsStayOnTop = 3,
    htContext = 1,
    fpDefault = 0,
    poDesigned = 0,
    poProportional = 1,
    ssRegular = 0,
    wsNormal = 0,
    wsMinimized = 1,
    wsMaximized = 2,
    imDontCare = 3,
    cbUnchecked = 0,
    cbChecked = 1,
    cbGrayed = 2,
    taLeftJustify = 0,
    taRightJustify = 1,
    taCenter = 2,
    tlTop = 0,
    tlCenter = 1,
    tlBottom = 2,
    ssNone = 0,
    ssHorizontal = 1,
    ssVertical = 2,
    ssBoth = 3,
    blGlyphLeft = 0,
    ecNormal = 0,
    bvNone = 0,
    bvLowered = 1,
    bvRaised = 2,
    bkNone = 0,
};

/// Sets as bits: bit n is member n.
constexpr std::int64_t member(int ordinal) {
    return std::int64_t{1} << ordinal;
}
inline constexpr std::int64_t kDefaultAnchors = member(0) | member(1); // [akLeft, akTop]
inline constexpr std::int64_t biSystemMenu = member(0);
inline constexpr std::int64_t biMinimize = member(1);
inline constexpr std::int64_t biMaximize = member(2);
inline constexpr std::int64_t biHelp = member(3);
inline constexpr std::int64_t kAllBevelEdges = member(0) | member(1) | member(2) | member(3);

inline constexpr std::int64_t crDefault = 0;
inline constexpr std::int64_t crDrag = -12;
inline constexpr std::int64_t DEFAULT_CHARSET = 1;

} // namespace types
} // namespace rangeconv
