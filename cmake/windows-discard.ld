/* Added to the linker's own script for the Windows presentation: the
   unwind tables of the runtime objects (nothing registers or reads them
   without the C runtime's startup) and the compilers' version strings. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) *(.rdata$zzz) }
}
INSERT BEFORE .text;
