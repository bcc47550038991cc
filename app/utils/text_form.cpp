/*
 * Gives a double its text by passing it to realText.
 */
#include "app/utils/text_form.h"

#include "app/utils/real_text.h"

namespace vorlane::text {

std::string of(double v) { return realText(v); }

}  // namespace vorlane::text
