/*
 * Builds the one error line that both Checked templates log.
 */
#include "base/checked.h"


void detail::ReportNotSet(const platform::Component& caller, std::string_view field) {
  caller.engine().log().Error(std::string(caller.typeName()) + ": " + std::string(field) + " is not set");
}
