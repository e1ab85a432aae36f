/* The compiler's float.h, with long double described as double: the
   portable math is double only, so musl keeps only its double tables (the
   2/pi digits for long double arguments alone are 2.5 KB). No double
   result changes. */
#ifndef MG_PORTABLE_FLOAT_H
#define MG_PORTABLE_FLOAT_H
#include_next <float.h>
#undef LDBL_MANT_DIG
#undef LDBL_MAX_EXP
#define LDBL_MANT_DIG DBL_MANT_DIG
#define LDBL_MAX_EXP DBL_MAX_EXP
#endif
