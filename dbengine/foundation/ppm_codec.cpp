#include "dbengine/foundation/ppm_codec.h"

Integer PPMCompress(const void*, Integer, void*, Integer, Integer, Integer) { return 0; }

Integer PPMDecompress(const void*, Integer, void*, Integer) { return 0; }
