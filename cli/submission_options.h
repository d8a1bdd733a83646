#pragma once

#include <string>

#include "sinks/submission/submission_form.h"

namespace norvane {

// The command line's frame submission: whether it is on, and the station.
struct SubmissionOptions {
    bool submit = false;
    SubmissionStation station;
};

enum class OptionRead { NotMine, Read, Bad };
// Reads the submission option at argv[i] (and its value, moving i on).
OptionRead ReadSubmissionOption(int argc, char** argv, int& i, SubmissionOptions& options, std::string& problem);

}  // namespace norvane
