// Entry point of the unit test programs (each holds many test files).
#include <gmock/gmock.h>

#include "test_file_filter.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    if (!brenvo::test::apply_test_file_flag(argc, argv)) return 1;
    return RUN_ALL_TESTS();
}
