/*
 * Builds the terminal wording by placing literals next to the TH2_ pieces, which the compiler
 * joins into one string each. The pieces must therefore be macros that expand to string literals.
 * The header's extern declarations give these const arrays external linkage; without them they
 * would be local to this file.
 */
#include "texts/terminal_texts.h"

#include "texts/paragraphs.h"

const char kTerminalNotFoundText[] = TH2_NOT_FOUND_HEAD
    " If you know which directory you previously installed TH2 into, give it to th2patch13 as "
    "GAME_DIR: th2patch13 /path/to/TH2. " TH2_NOT_FOUND_TAIL;

const char kTerminalOlderVersionText[] = TH2_OLDER_VERSION_HEAD
    "Tarnhold II has been detected in this game folder with an older version. " TH2_OLDER_VERSION_TAIL;

const char kTerminalCurrentVersionText[] = TH2_CURRENT_VERSION_HEAD
    " Installing again reinstalls it; or you may leave it as it is and launch "
    "TH2." TH2_CURRENT_VERSION_TAIL;

const char kTerminalCompletionText[] =
    "   Thank you for installing TH2 Patch 1.3 DoreduDari1. You may launch TH2 now." TH2_COMPLETION_TAIL;

const char kTerminalNoWarrantyText[] = "   " TH2_NO_WARRANTY_TERMS;

const char kTerminalWriteErrorText[] = TH2_WRITE_ERROR_HEAD "the game folder" TH2_WRITE_ERROR_TAIL TH2_TERMINAL_RERUN
                                                            " when those conditions are satisfied.";
