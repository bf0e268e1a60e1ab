/*
 * Puts the outcome of a check into single lines without a line break, which the caller adds.
 */
#include "texts/verify_report.h"

#include "engine/game_folder.h"

std::string NotInstalledText(const char* folder) {
  return std::string("Patch 1.3 is not installed in ") + folder + ": it holds no version marker, no " + kPackName +
         " and no install to undo.";
}

std::string VerifySummary(const VerifyReport& report, bool good) {
  // `good` alone picks the ending; the number of problems appears only when it is false.
  return std::to_string(report.files) + " files, " + std::to_string(report.packEntries) + " pack entries and " +
         std::to_string(report.markers) + " markers checked: " +
         (good ? std::string("all as the payload has them")
               : std::to_string(report.problems.size()) + " missing or different");
}
