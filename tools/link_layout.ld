/* Additions to the linker's own layout of the program, so that what a
   sitting at a form touches lies together (see tools/update-link-order).

   The start-up and call stubs, which every run uses, go right before the
   code instead of after all of it. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) *(.iplt) }
  .plt.got : { *(.plt.got) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
} INSERT BEFORE .text;

/* The constants and strings that cannot be ordered by name (merged, or
   without a symbol) go first among the read-only data, before the data
   the order names. */
SECTIONS {
  .rodata : {
    *(.rodata.cst*)
    *(.rodata.str*)
    *(.rodata)
    *(.rodata.* .gnu.linkonce.r.*)
  }
} INSERT BEFORE .gcc_except_table;
