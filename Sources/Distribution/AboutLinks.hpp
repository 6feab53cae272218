#pragma once

#include <QString>

namespace tessarune::AboutLinks {

// The feedback page on the configured base address: its path "/voice" with app=Tessarune; empty
// when the base is empty or not an absolute address.
QString feedbackURL(const QString& base);
// The addresses the build was configured with (empty when not set).
QString feedbackURL();
QString communityURL();

} // namespace tessarune::AboutLinks
