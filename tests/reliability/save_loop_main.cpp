// reliability-save-loop: saves the settings into Tavlin.ini in the current folder for ever, the two
// records of save_records.h in turn, with the program's own save. The kill test stops it at random
// moments and looks at what is left.
#include "settings/term_settings.h"
#include "tests/reliability/save_records.h"

int main() {
  const std::string path = tavlin::CurrentIniPath();
  const tavlin::TTermSettings records[2] = {tavlin::testing::SavedA(), tavlin::testing::SavedB()};
  for (unsigned i = 0;; ++i) tavlin::SaveSettings(records[(i + 1) % 2], path);
}
