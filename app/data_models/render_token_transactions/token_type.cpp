/*
 * Logs a warning for unknown token text; std::string(text) lets the view be joined to the literal.
 */
#include "app/data_models/render_token_transactions/token_type.h"

#include <string>

#include "app/utils/logging.h"

namespace vorlane {

void TokenType::onUnknownText(std::string_view text) {
  Logger::get("TokenType").warning("Unknown token type: " + std::string(text));
}

}  // namespace vorlane
