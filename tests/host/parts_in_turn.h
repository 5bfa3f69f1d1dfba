/*
 * Runs the parts of a page in sequence on the calling thread, so tests of divided reading need no
 * concurrency. Part 0 uses the caller's engine and part i the stored engine i - 1, which is made
 * at first need and kept for later runs.
 */
#pragma once

#include "host/linux/tesseract_ocr_engine.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// Reads a page's parts one after another, each on an engine of its own.
class PartsInTurn : public quendral::TesseractOcrEngine::PartRunner {
public:
    explicit PartsInTurn(int parts) : m_parts(parts) {}
    int parts() override { return m_parts; }
    void run(quendral::TesseractOcrEngine &caller, int count,
             const std::function<void(quendral::TesseractOcrEngine &, int)> &part) override
    {
        // Lets a test see how many parts the last run was asked for, which may differ from what
        // parts() offers.
        ran = count;
        for (int i = 0; i < count; ++i) {
            if (i == 0) {
                part(caller, i);
                continue;
            }
            if (m_engines.size() < size_t(i)) {
                m_engines.push_back(std::make_unique<quendral::TesseractOcrEngine>());
                if (!m_engines.back()->init({"eng"}))
                    throw std::runtime_error("no engine");
            }
            part(*m_engines[size_t(i - 1)], i);
        }
    }
    int ran = 0;

private:
    const int m_parts;
    std::vector<std::unique_ptr<quendral::TesseractOcrEngine>> m_engines;
};
