// th2patch13's own words where the window's speak of clicking, buttons,
// "below" or the window: the same texts, told as a terminal program tells
// them.
#pragma once

extern const char kTerminalNotFoundText[];
extern const char kTerminalOlderVersionText[];
extern const char kTerminalCurrentVersionText[];
extern const char kTerminalCompletionText[];
// The No Warranty terms, to stand above the one [y/N] question.
extern const char kTerminalNoWarrantyText[];
extern const char kTerminalWriteErrorText[];
