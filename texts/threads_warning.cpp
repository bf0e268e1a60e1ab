/*
 * Words the warning around the refused value; a null from RefusedThreadsVariable means there is
 * nothing to warn about.
 */
#include "texts/threads_warning.h"

#include "engine/pack_threads.h"
#include "pack/pack_writer.h"

std::string ThreadsVariableWarning() {
  const char* refused = RefusedThreadsVariable();
  if (!refused) return "";
  return std::string(kThreadsVariable) + " takes a count from 1 to " + std::to_string(kMaxPackThreads) + ", not '" +
         refused + "'; it is ignored";
}
