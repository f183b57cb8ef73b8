#pragma once

#include <string>

// Four customers around a depot at the origin, two vehicles of capacity 30. Legs: 0-1 5, 1-2 5,
// 2-0 10, 0-3 10, 3-4 20, 4-0 10; customer 2 opens at 20, customer 4 serves for 50 minutes.
inline std::string TinyInstanceText()
{
    return "TINY\r\n"
           "\r\n"
           "VEHICLE\r\n"
           "NUMBER     CAPACITY\r\n"
           "  2         30\r\n"
           "\r\n"
           "CUSTOMER\r\n"
           "CUST NO.  XCOORD.   YCOORD.    DEMAND   READY TIME  DUE DATE   SERVICE   TIME\r\n"
           " \r\n"
           "    0      0          0          0          0        100          0   \r\n"
           "    1      3          4         10          0         10          1   \r\n"
           "    2      6          8         10         20         30          1   \r\n"
           "    3      0         10         15          0        100          2   \r\n"
           "    4      0        -10          5          0         95         50   \r\n";
}
