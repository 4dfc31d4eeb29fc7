/*
 * Defines the name tables that turn the ordinals, set bits and integer values of published
 * properties into identifiers. In an EnumType the position of a name is its ordinal, so inserting
 * or reordering names changes what existing values mean and must be matched by the constants in
 * the header. An IdentMap instead pairs each value with its name, so its entries may have gaps.
 * Publisher stores the addresses of these tables in the properties it declares, so they must
 * outlive every property list that uses them.
 */
#include "platform/components/property_types.h"

#include "platform/components/colors.h"

namespace rangeconv::types {

// The extern declarations in the header give these const objects external linkage; a new table
// needs one there too, or it stays private to this file.
const EnumType Align{{"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
// Used as a set: kDefaultAnchors is bits 0 and 1, value 3, which reads as akLeft and akTop.
const EnumType Anchors{{"akLeft", "akTop", "akRight", "akBottom"}};
// Centre comes last, so taCenter is 2, whereas tlCenter in TextLayout is 1.
const EnumType Alignment{{"taLeftJustify", "taRightJustify", "taCenter"}};
// The first two names of Alignment in the same order, so taLeftJustify and taRightJustify have the
// same ordinals in both types.
const EnumType LeftRight{{"taLeftJustify", "taRightJustify"}};
const EnumType BiDiMode{
    {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"}};
// The biSystemMenu to biHelp constants in the header are masks, not ordinals: biMaximize is member
// 2, value 4.
const EnumType BorderIcons{{"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
const EnumType FormBorderStyle{
    {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
// Matches the start of FormBorderStyle, which lets bsNone and bsSingle serve both types.
const EnumType BorderStyle{{"bsNone", "bsSingle"}};
const EnumType DefaultMonitor{{"dmDesktop", "dmPrimary", "dmMainForm", "dmActiveForm"}};
const EnumType DragKind{{"dkDrag", "dkDock"}};
const EnumType DragMode{{"dmManual", "dmAutomatic"}};
const EnumType FormStyle{{"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};
const EnumType Position{{"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                         "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                         "poOwnerFormCenter"}};
// Shares the po prefix with Position but not its numbering: ordinal 1 is poProportional here and
// poDefault there.
const EnumType PrintScale{{"poNone", "poProportional", "poPrintToFit"}};
const EnumType WindowState{{"wsNormal", "wsMinimized", "wsMaximized"}};
const EnumType HelpType{{"htKeyword", "htContext"}};
const EnumType FontPitch{{"fpDefault", "fpVariable", "fpFixed"}};
// The order must match the bits that TFont::Style sets.
const EnumType FontStyles{{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const EnumType ScrollBarStyle{{"ssRegular", "ssFlat", "ssHotTrack"}};
// An enumeration, not a set: ssBoth is the ordinal 3, even though it equals ssHorizontal |
// ssVertical.
const EnumType ScrollStyle{{"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};
const EnumType TextLayout{{"tlTop", "tlCenter", "tlBottom"}};
const EnumType EditCharCase{{"ecNormal", "ecUpperCase", "ecLowerCase"}};
// With four members, kAllBevelEdges is 1 + 2 + 4 + 8 = 15; a fifth name would need a further bit
// there.
const EnumType BevelEdges{{"beLeft", "beTop", "beRight", "beBottom"}};
const EnumType BevelCut{{"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
const EnumType BevelKind{{"bkNone", "bkTile", "bkSoft", "bkFlat"}};
// imDontCare must stay fourth, as the header gives it the ordinal 3.
const EnumType ImeMode{{"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha",
                        "imHira", "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"}};
const EnumType CheckBoxState{{"cbUnchecked", "cbChecked", "cbGrayed"}};
const EnumType ButtonLayout{{"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}};
const EnumType ColorDialogOptions{
    {"cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor"}};

// Plain colours keep red in the lowest byte and blue in the third, the reverse of the usual
// RRGGBB: 0x000080 is clMaroon and 0xFFFF00 is clAqua. System colours are entered through
// systemColor or a named constant. A colour not listed has no name, and nameOf returns null for
// it.
const IdentMap Colors{{
    {clBlack, "clBlack"},
    {0x000080, "clMaroon"},
    {clGreen, "clGreen"},
    {0x008080, "clOlive"},
    {clNavy, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {clGray, "clGray"},
    {0xC0C0C0, "clSilver"},
    {clRed, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {clBlue, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {clWhite, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
    {systemColor(0), "clScrollBar"},
    {systemColor(1), "clBackground"},
    {systemColor(2), "clActiveCaption"},
    {systemColor(3), "clInactiveCaption"},
    {systemColor(4), "clMenu"},
    {clWindow, "clWindow"},
    {systemColor(6), "clWindowFrame"},
    {systemColor(7), "clMenuText"},
    {clWindowText, "clWindowText"},
    {systemColor(9), "clCaptionText"},
    {systemColor(10), "clActiveBorder"},
    {systemColor(11), "clInactiveBorder"},
    {systemColor(12), "clAppWorkSpace"},
    {systemColor(13), "clHighlight"},
    {systemColor(14), "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {systemColor(19), "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {systemColor(21), "cl3DDkShadow"},
    {systemColor(22), "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {systemColor(27), "clGradientActiveCaption"},
    {systemColor(28), "clGradientInactiveCaption"},
    {systemColor(29), "clMenuHighlight"},
    {systemColor(30), "clMenuBar"},
}};

// Apart from crDefault at 0 the values run downwards, and -5 has no entry, so nameOf(-5) is null.
// The header's crDrag repeats the -12 used here.
const IdentMap Cursors{{
    {0, "crDefault"},     {-1, "crNone"},     {-2, "crArrow"},      {-3, "crCross"},
    {-4, "crIBeam"},      {-6, "crSizeNESW"}, {-7, "crSizeNS"},     {-8, "crSizeNWSE"},
    {-9, "crSizeWE"},     {-10, "crUpArrow"}, {-11, "crHourGlass"}, {-12, "crDrag"},
    {-13, "crNoDrop"},    {-14, "crHSplit"},  {-15, "crVSplit"},    {-16, "crMultiDrag"},
    {-17, "crSQLWait"},   {-18, "crNo"},      {-19, "crAppStart"},  {-20, "crHelp"},
    {-21, "crHandPoint"}, {-22, "crSizeAll"},
}};

// The values are sparse, which is why this is a map of pairs and not an EnumType: 2 is followed by
// 77, and nameOf(3) is null.
const IdentMap Charsets{{
    {0, "ANSI_CHARSET"},      {1, "DEFAULT_CHARSET"},    {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},      {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},   {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},   {162, "TURKISH_CHARSET"},  {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},  {178, "ARABIC_CHARSET"},   {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
}};

} // namespace rangeconv::types
