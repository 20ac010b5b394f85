#include "NGlobalUtils.h"

INT64 NGlobalUtils::converVersionTo64bit(int version) {
    INT64 a = version / 1000;
    INT64 b = (version % 1000) / 100;
    INT64 c = (version % 100) / 10;
    INT64 d = version % 10;
    return a * 1000000000000LL + b * 100000000LL + c * 10000LL + d;
}
