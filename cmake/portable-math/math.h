/* The few declarations the portable math sources need, in place of the
   system's math.h (whose internal names clash with theirs). */
#ifndef MG_PORTABLE_MATH_H
#define MG_PORTABLE_MATH_H
#if !defined(__FLT_EVAL_METHOD__) || __FLT_EVAL_METHOD__ != 0
#error "portable math needs plain double evaluation (SSE2 on 32-bit x86)"
#endif
typedef float float_t;
typedef double double_t;
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")
#define HUGE_VAL __builtin_huge_val()
#define isnan(x) __builtin_isnan(x)
#define isinf(x) __builtin_isinf(x)
#define signbit(x) __builtin_signbit(x)
double sin(double);
double cos(double);
double pow(double, double);
double exp(double);
double exp2(double);
double floor(double);
double fmod(double, double);
double scalbn(double, int);
double fabs(double);
double sqrt(double);
#endif
