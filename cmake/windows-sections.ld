/* The Windows presentation's sections, in place of the linker's own script.
   Code, constant data and the import tables share one read-only section
   (the loader makes the import address table writable while it binds it),
   so the file carries three section headers instead of five: they fit in
   512 bytes, and one section's padding is lost instead of three. Written
   data, if any ever appears, gets a section of its own; zero-filled data
   takes no room in the file. The program has no C runtime startup: no
   TLS, no runtime initialisation tables, no pseudo relocations. */
SECTIONS
{
  /* The runtime objects' unwind tables (nothing registers or reads them
     without the C runtime's startup), the compilers' version strings, and
     what only the tools read. First, so that nothing below takes them. */
  /DISCARD/ :
  {
    *(.eh_frame*) *(.rdata$zzz) *(.drectve) *(.note.GNU-stack) *(.gnu.lto_*)
    *(.dtors) *(.dtor) *(.dtors.*)
    *(.debug$S) *(.debug$T) *(.debug$F)
  }
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    /* The static constructors, run by the entry point (-1, them, 0); no
       destructors run (the process ends without the C runtime's exit). */
    ___CTOR_LIST__ = .; __CTOR_LIST__ = .;
    LONG(-1); KEEP(*(.ctors)) KEEP(*(.ctor)) KEEP(*(SORT_BY_NAME(.ctors.*))) LONG(0);
    . = ALIGN(4);
    *(.rdata) *(SORT(.rdata$*))
    /* Imports: each library's directory entry, the end of the list, then
       its lookup table, address table, hints with names and its name
       (the archives' head, stub and tail members sort by file name). */
    . = ALIGN(4);
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP(SORT(*)(.idata$2)) KEEP(SORT(*)(.idata$3))
    LONG(0); LONG(0); LONG(0); LONG(0); LONG(0);
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    KEEP(SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    KEEP(SORT(*)(.idata$5))
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    KEEP(SORT(*)(.idata$6)) KEEP(SORT(*)(.idata$7))
  }
  .data BLOCK(__section_alignment__) :
  {
    __data_start__ = .;
    *(.data) *(.data2) *(SORT(.data$*))
    __data_end__ = .;
  }
  .bss BLOCK(__section_alignment__) :
  {
    __bss_start__ = .;
    *(.bss) *(COMMON)
    __bss_end__ = .;
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP(*(.rsrc)) KEEP(*(.rsrc$*))
  }
}
