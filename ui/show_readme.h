// "View Readme": the readme written to the temporary folder, then opened by
// the shell (Windows builds only).
#pragma once

void ShowReadme();
