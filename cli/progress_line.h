// The terminal progress bar, drawn from the progress model whenever the
// engine pumps events.
#pragma once

// Starts drawing: redrawn in place on a terminal, plain lines otherwise.
void StartProgressLine();
// Ends the bar's line.
void EndProgressLine();

// The bar text for a fraction, e.g. "[########            ]  40%".
void FormatProgressLine(float fraction, char (&line)[64]);
