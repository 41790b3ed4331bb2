#pragma once

// Control compressor with its seven curves and colour. Passes audio unchanged until its algorithm lands.
class CurveCompressor
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void setCurve (int) {}
    void setMacroAmount (float) {}
    void setColor (float) {}
    void process (float&, float&) noexcept {}

private:
    double sampleRate = 44100.0;
};
