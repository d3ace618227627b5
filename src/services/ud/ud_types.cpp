// The file-type table: one row per file type 0..128, its name, extension and class.
#include "services/ud/ud.h"

namespace {
// Holds constant data that gives each file type its name, extension and class by position alone:
// the type number is the row's index, and nothing the program sees inside a row repeats it. Names
// are padded with blanks to four characters and extensions to three, so a comparison by text has
// to allow for the padding, as in "KOI " beside "KOI". The class letters only keep the rows short.
constexpr uint8_t B = UD_CLASS_BINARY;
// The text class does not follow from the other two columns: type 4 is text with a blank
// extension, and type 60 is text though its name and extension are both blank.
constexpr uint8_t T = UD_CLASS_TEXT;
// The directory class goes to types 100, 102 to 104, 109 and 110. Each has a name but a blank
// extension, so an extension cannot identify a directory type.
constexpr uint8_t D = UD_CLASS_DIRECTORY;
}  // namespace

// A row inserted or removed in the middle would renumber those after it. Numbers without a name
// therefore keep blank rows to hold their places: 105 to 108 are blank so that OTVL stays at 109.
// Extensions are not unique: VEI stands at types 5 and 15, VEX at 6 and 16, so going from an
// extension back to a type needs a further rule to choose between them.
const udFmtRow fmtTbl[UD_TYPE_COUNT] = {
    {"    ", "   ", B},  // 0
    {"CKPT", "CKP", B},  // 1
    {"PART", "PRT", B},  // 2
    {"SYMB", "SYM", B},  // 3
    {"TEXT", "   ", T},  // 4
    {"VEIU", "VEI", B},  // 5
    {"VEXU", "VEX", B},  // 6
    {"CUST", "CST", B},  // 7
    {"USLD", "USD", B},  // 8
    {"KOI ", "KOI", B},  // 9
    {"RES ", "RES", T},  // 10
    {"MDB ", "MDB", T},  // 11
    {"MSG ", "MSG", T},  // 12
    {"EXP ", "EXP", T},  // 13
    {"OPT ", "OPT", T},  // 14
    {"VEII", "VEI", B},  // 15
    {"VEXI", "VEX", B},  // 16
    {"FLTR", "FLT", T},  // 17
    {"UTD ", "UTD", T},  // 18
    {"SNP ", "SNP", B},  // 19
    {"DISP", "DSP", B},  // 20
    {"CLF ", "CLF", B},  // 21
    {"IMAG", "IMG", B},  // 22
    {"UTM ", "UTM", T},  // 23
    {"MKP ", "MKP", T},  // 24
    {"STD ", "STD", T},  // 25
    {"MDF ", "MDF", B},  // 26
    {"USCK", "UCK", B},  // 27
    {"TUR ", "TUR", T},  // 28
    {"LGCP", "LGP", B},  // 29
    {"OPGE", "OPG", B},  // 30
    {"PTP ", "PTP", T},  // 31
    {"CMP ", "CMP", T},  // 32
    {"STEP", "STP", T},  // 33
    {"PLT ", "PLT", T},  // 34
    {"PDS ", "PDS", T},  // 35
    {"TIFF", "TIF", B},  // 36
    {"IGS ", "IGS", T},  // 37
    {"ACF ", "ACF", T},  // 38
    {"C4X ", "C4X", T},  // 39
    {"PLC ", "PLC", T},  // 40
    {"DXF ", "DXF", T},  // 41
    {"STT ", "STT", T},  // 42
    {"SAV ", "SAV", T},  // 43
    {"SRA ", "SRA", T},  // 44
    {"MIC ", "MIC", B},  // 45
    {"ARI ", "ARI", T},  // 46
    {"LOG ", "LOG", T},  // 47
    {"CMD ", "CMD", T},  // 48
    {"CLS ", "CLS", T},  // 49
    {"SEA ", "SEA", T},  // 50
    {"UAI ", "UAI", B},  // 51
    {"UAM ", "UAM", B},  // 52
    {"DSS ", "DSS", B},  // 53
    {"CGP ", "CGP", B},  // 54
    {"VES ", "VES", T},  // 55
    {"TRI ", "TRI", T},  // 56
    {"MDL ", "MDL", T},  // 57
    {"LPT ", "LPT", T},  // 58
    {"LSF ", "LSF", T},  // 59
    {"    ", "   ", T},  // 60
    {"ERR ", "ERR", T},  // 61
    {"OUT ", "OUT", T},  // 62
    {"MENU", "MEN", T},  // 63
    {"MFL ", "MFL", T},  // 64
    {"FMT ", "FMT", B},  // 65
    {"CDF ", "CDF", T},  // 66
    {"FNT ", "FNT", T},  // 67
    {"MTE ", "MTE", T},  // 68
    {"ANL ", "ANL", T},  // 69
    {"REQ ", "REQ", T},  // 70
    {"LIB ", "LIB", T},  // 71
    {"PAB ", "PAB", B},  // 72
    {"UT1 ", "UT1", B},  // 73
    {"BCL ", "BCL", B},  // 74
    {"CKPE", "CKE", B},  // 75
    {"BIN ", "BIN", B},  // 76
    {"WIN ", "WIN", T},  // 77
    {"STL ", "STL", B},  // 78
    {"TXT ", "TXT", T},  // 79
    {"    ", "   ", B},  // 80
    {"PPL ", "PPL", T},  // 81
    {"DEF ", "DEF", T},  // 82
    {"KSM ", "KSM", T},  // 83
    {"LANG", "LNG", B},  // 84
    {"PBNF", "BNF", B},  // 85
    {"PIXL", "PIX", B},  // 86
    {"DATA", "DAT", B},  // 87
    {"FDF ", "FDF", T},  // 88
    {"PCH ", "PCH", T},  // 89
    {"NCTV", "NCT", B},  // 90
    {"FCET", "FCT", B},  // 91
    {"NTL ", "NTL", T},  // 92
    {"JOB ", "JOB", T},  // 93
    {"CGM ", "CGM", B},  // 94
    {"SBF ", "SBF", B},  // 95
    {"ISO ", "ISO", T},  // 96
    {"PFAC", "FAC", B},  // 97
    {"UDF ", "UDF", B},  // 98
    {"CHX ", "CHX", T},  // 99
    {"DIR ", "   ", D},  // 100
    {"DLG ", "DLG", B},  // 101
    {"MVOL", "   ", D},  // 102
    {"DVOL", "   ", D},  // 103
    {"ODVL", "   ", D},  // 104
    {"    ", "   ", B},  // 105
    {"    ", "   ", B},  // 106
    {"    ", "   ", B},  // 107
    {"    ", "   ", B},  // 108
    {"OTVL", "   ", D},  // 109
    {"TVOL", "   ", D},  // 110
    {"    ", "   ", B},  // 111
    {"    ", "   ", B},  // 112
    {"    ", "   ", B},  // 113
    {"    ", "   ", B},  // 114
    {"    ", "   ", B},  // 115
    {"    ", "   ", B},  // 116
    {"    ", "   ", B},  // 117
    {"    ", "   ", B},  // 118
    {"    ", "   ", B},  // 119
    {"    ", "   ", B},  // 120
    {"    ", "   ", B},  // 121
    {"    ", "   ", B},  // 122
    {"    ", "   ", B},  // 123
    {"    ", "   ", B},  // 124
    {"    ", "   ", B},  // 125
    {"    ", "   ", B},  // 126
    {"    ", "   ", B},  // 127
    {"    ", "   ", B},  // 128
};
