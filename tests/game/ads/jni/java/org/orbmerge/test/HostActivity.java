package org.orbmerge.test;

import java.util.ArrayList;
import java.util.List;
import org.orbmerge.GameBridge;

// A small publisher host: it records every call the game makes, holds the two fields the game
// reads, and answers a rewarded video through the game's bridge, as the real host does.
public class HostActivity {
    public static HostActivity current = new HostActivity();
    public static String platformName = "OPPO";
    public boolean EnableAD = true;
    // What ADShowReward answers; a test may change it.
    public static String rewardAnswer = "Reward";

    private static final List<String> calls = new ArrayList<>();

    public static synchronized String[] takeCalls() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }

    private static synchronized void record(String call) { calls.add(call); }

    // Calls back from a thread of the host's own, as an Android host answers from its threads.
    public static void callBackFromThread(String object, String operation, String argument) throws InterruptedException {
        Thread t = new Thread(() -> GameBridge.sendMessage(object, operation, argument));
        t.start();
        t.join();
    }

    public void ADShowKaiPing() { record("ADShowKaiPing"); }
    public void ADShowBanner() { record("ADShowBanner"); }
    public void ADShowReward(String award) {
        record("ADShowReward:" + award);
        GameBridge.sendMessage("AdEmpty", "ReceiveRewardFromAndroid", rewardAnswer);
    }
    public void ADShowNative() { record("ADShowNative"); }
    public void ADShowNative_IntervalTime() { record("ADShowNative_IntervalTime"); }
    public void ADShowNative_IntervalNumber() { record("ADShowNative_IntervalNumber"); }
    public void ADShowChaPing() { record("ADShowChaPing"); }
    public void ADShowQuit() { record("ADShowQuit"); }
    public void MoreExciting() { record("MoreExciting"); }
    public void ADShowMobileType() { record("ADShowMobileType"); }
    public void YinSiZhengCe() { record("YinSiZhengCe"); }
    public void CloseAD() { record("CloseAD"); }
    public void OpenAD() { record("OpenAD"); }
    public void SignOutOnlyAccount() { record("SignOutOnlyAccount"); }
    public void DisableShowBanner() { record("DisableShowBanner"); }
    public void EnableShowBanner() { record("EnableShowBanner"); }
    public void DestroyNativeAd() { record("DestroyNativeAd"); }
    public void Broken() { throw new IllegalStateException("the host failed"); }
}
