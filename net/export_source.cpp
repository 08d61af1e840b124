#include "net/export_source.h"

// Compared with EXPECT_EQ and the like, which take them by reference.
const int16_t ExportSource::fetched;
const int16_t ExportSource::refused;
const int16_t ExportSource::failed;
