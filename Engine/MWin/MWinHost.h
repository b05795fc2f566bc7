#pragma once
// What the toolkit's root holds of the program that made it: a handle the
// program implements and that the screens above turn back into their own
// registry. The toolkit only keeps it and hands it on; it never looks inside.
class MWinHost
{
  public:
    virtual ~MWinHost() = default;

  protected:
    MWinHost() = default;
};
