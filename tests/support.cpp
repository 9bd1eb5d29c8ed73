#include "support.h"

void fresh() {
    vcon::install();
    kit_reset();
    app_reset();
}
