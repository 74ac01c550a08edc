package org.orbmerge;

// The game's side of the host bridge: the native method through which the host calls back.
public final class GameBridge {
    public static native void sendMessage(String object, String operation, String argument);

    private GameBridge() {}
}
