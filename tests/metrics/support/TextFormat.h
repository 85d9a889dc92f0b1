#pragma once
// A reader of Prometheus' text exposition format that checks its grammar: what a scraper would
// refuse, it reports as an error, line by line.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace metrics_test {

struct Sample {
  std::string name;
  std::map<std::string, std::string> labels;
  double value = 0;
};

struct Family {
  std::string name;
  std::string help;
  std::string type;  // counter, gauge, summary, histogram, untyped
  bool hasHelp = false;
  bool hasType = false;
  std::vector<Sample> samples;
};

struct Exposition {
  std::vector<Family> families;  // in the order met
  std::vector<std::string> errors;

  const Family* family(const std::string& name) const;
  // The value of the one sample with that name and exactly these labels.
  std::optional<double> value(const std::string& name, const std::map<std::string, std::string>& labels = {}) const;
};

Exposition parseExposition(const std::string& text);

}  // namespace metrics_test
