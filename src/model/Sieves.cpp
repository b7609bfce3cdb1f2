#include "Sieves.h"

const std::array<double, SieveCount> SieveSeries = {0.071, 0.14, 0.315, 0.63, 1.25, 2.5,
                                                    5.0,   10.0, 15.0,  20.0, 40.0};

const std::array<const char*, SieveCount> SieveLabels = {
    "0.071", "0.14", "0.315", "0.63", "1.25", "2.5", "5", "10", "15", "20", "40"};
