/* Byte order of every target of this program (x86, x86-64). */
#ifndef MG_PORTABLE_ENDIAN_H
#define MG_PORTABLE_ENDIAN_H
#define __LITTLE_ENDIAN 1234
#define __BIG_ENDIAN 4321
#define __BYTE_ORDER __LITTLE_ENDIAN
#endif
