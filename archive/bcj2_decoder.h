// Factory of the BCJ2 decoder for the method table (coder_registry.cpp).
#pragma once

#include "archive/coder_registry.h"

namespace kel::archive {

std::unique_ptr<InStream> CreateBcj2Decoder(CoderInputs&& coder);

}  // namespace kel::archive
