#pragma once

// Control gate, classic mode. Passes audio unchanged until its algorithm lands.
class ExpanderGate
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void setAmount (float) {}
    void process (float&, float&) noexcept {}

private:
    double sampleRate = 44100.0;
};
